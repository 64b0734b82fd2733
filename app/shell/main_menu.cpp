// The menu tree of the frame "MAIN$APPFRAME".
#include "shell/main_menu.h"

#include "common/procedure_table.h"

namespace sarnovax {
namespace {

// Keeps the main frame's menu as one constant table and turns it into control declarations. The
// enum supplies the field numbers that tie the rows together: a row names its menu by that menu's
// number, and lookups search by the same number. The order of the rows, not of the numbers, sets
// the menu order, so kFindSermons (40) stands before kPrintSermonList (39). Nothing is changed
// after start-up; whether a procedure is registered is looked up each time the controls are built.
enum : int32_t {
    kFile = 1, kDataFolder, kBackUp, kRestore, kAutomaticBackups, kExport, kFileSep0, kPrintSetup, kFileSep1, kOccassion, kFileSep2, kEditBooks, kNewTestament, kOldTestament,
    kOtherResources, kFileSep3, kExit,
    kEdit, kCut, kCopy, kPaste,
    kSermons, kViewEditSermons,
    kWindow, kTile, kCascade, kArrangeIcons,
    kHelp, kContents, kSearch, kHowToUseHelp, kHelpSep1, kAbout, kHelpSep2, kBetaTest,
    kSermonsSep1, kFindPassage, kSermonsSep2, kPrintSermonList, kFindSermons
};

constexpr int32_t M = TES_CTL_MENU, I = TES_CTL_ITEM, S = TES_CTL_SEPARATOR;

// A row with a standard action has no procedure and a stack size of 0, and a row with a procedure
// has standard 0: kBackUp is field 3 under menu 1 and starts "BackUpCatalogue" with a stack of
// 25000. Menus, separators and kAutomaticBackups have neither. A menu's row comes before the rows
// that name it as parent. The procedure names are matched as text at run time, so a misspelt one
// still compiles and shows up as a disabled entry.
const std::vector<MenuEntry> kEntries = {
    {kFile, 0, M, "&File", "", 0, nullptr, 0, 0},
    {kDataFolder, kFile, I, "&Data Folder...", "Show or change the folder that holds the catalogue", 0,
     "ChooseDataFolder", 25000, 0},
    {kBackUp, kFile, I, "&Back Up...", "Write the whole catalogue into one backup file", 0, "BackUpCatalogue", 25000, 0},
    {kRestore, kFile, I, "&Restore...", "Replace the catalogue with a backup", 0, "RestoreCatalogue", 25000, 0},
    {kAutomaticBackups, kFile, I, "&Automatic Backups", "At exit, back up the catalogue once a day, keeping the newest 7",
     0, nullptr, 0, TES_CF_CHECKABLE},
    {kExport, kFile, I, "Expor&t...", "Write the catalogue as JSON and CSV files", 0, "ExportCatalogue", 25000, 0},
    {kFileSep0, kFile, S, "", "", 0, nullptr, 0, 0},
    {kPrintSetup, kFile, I, "&Print Setup ...", "Setup printer", TES_STD_PRINTSETUP, nullptr, 0, 0},
    {kFileSep1, kFile, S, "", "", 0, nullptr, 0, 0},
    {kOccassion, kFile, I, "&Occassion", "Edit Occassions", 0, "BrowseOccassions", 25000, 0},
    {kFileSep2, kFile, S, "", "", 0, nullptr, 0, 0},
    {kEditBooks, kFile, M, "&Edit Books", "Edit Books", 0, nullptr, 0, 0},
    {kNewTestament, kEditBooks, I, "&New Testament", "Edit New Testament Books", 0, "UpdateNewTest", 25000, 0},
    {kOldTestament, kEditBooks, I, "&Old Testament", "Edit Old Testament Books", 0, "UpdateOldTest", 25000, 0},
    {kOtherResources, kEditBooks, I, "Other &Resources", "Edit Other Resources", 0, "BrowseMiscBooks", 25000, 0},
    {kFileSep3, kFile, S, "", "", 0, nullptr, 0, 0},
    {kExit, kFile, I, "E&xit", "Exit this application", TES_STD_CLOSE, nullptr, 0, 0, "Ctrl+Q"},
    {kEdit, 0, M, "&Edit", "", 0, nullptr, 0, 0},
    {kCut, kEdit, I, "Cu&t", "Remove item to Windows Clipboard", TES_STD_CUT, nullptr, 0, 0},
    {kCopy, kEdit, I, "&Copy", "Copy item to Windows Clipboard", TES_STD_COPY, nullptr, 0, 0},
    {kPaste, kEdit, I, "&Paste", "Paste contents of Windows Clipboard", TES_STD_PASTE, nullptr, 0, 0},
    {kSermons, 0, M, "&Sermons", "", 0, nullptr, 0, 0},
    {kViewEditSermons, kSermons, I, "&View/Edit Sermons", "View/Edit Sermons", 0, "Browsesermon", 50000, 0},
    {kSermonsSep1, kSermons, S, "", "", 0, nullptr, 0, 0},
    {kFindPassage, kSermons, I, "Find by &Passage...", "Find the sermons on a passage of the Bible", 0,
     "FindByPassage", 50000, 0},
    {kFindSermons, kSermons, I, "&Find Sermons...", "Find the sermons whose texts hold some words", 0,
     "FindSermons", 50000, 0},
    {kSermonsSep2, kSermons, S, "", "", 0, nullptr, 0, 0},
    {kPrintSermonList, kSermons, I, "P&rint Sermon List...", "Print the list of sermons with their references", 0,
     "PrintSermonList", 50000, 0},
    {kWindow, 0, M, "&Window", "Create and Arrange windows", 0, nullptr, 0, TES_CF_WINDOWLIST},
    {kTile, kWindow, I, "T&ile", "Make all open windows visible", TES_STD_TILE, nullptr, 0, 0},
    {kCascade, kWindow, I, "&Cascade", "Stack all open windows", TES_STD_CASCADE, nullptr, 0, 0},
    {kArrangeIcons, kWindow, I, "&Arrange Icons", "Align all window icons", TES_STD_ARRANGE, nullptr, 0, 0},
    {kHelp, 0, M, "&Help", "Windows Help", 0, nullptr, 0, 0},
    {kContents, kHelp, I, "&Contents", "View the contents of the help file", TES_STD_HELPINDEX, nullptr, 0, 0, "F1"},
    {kSearch, kHelp, I, "&Search for Help On...", "Search for help on a subject", TES_STD_HELPSEARCH, nullptr, 0, 0},
    {kHowToUseHelp, kHelp, I, "&How to Use Help", "How to use Windows Help", TES_STD_HELPONHELP, nullptr, 0, 0},
    {kHelpSep1, kHelp, S, "", "", 0, nullptr, 0, 0},
    {kAbout, kHelp, I, "&About Sarnovax", "About Sarnovax", 0, "AboutSplash", 25000, 0},
    {kHelpSep2, kHelp, S, "", "", 0, nullptr, 0, 0},
    {kBetaTest, kHelp, I, "How To &Beta Test", "How To Beta Test", 0, "BetaTesting", 25000, 0},
};

}  // namespace

// Hands out the table itself, not a copy. It is filled during static initialisation, so a static
// initialiser in another source file could run before it is ready.
const std::vector<MenuEntry>& MainMenuEntries() { return kEntries; }

// The enum is private to this source file, so this is how other code learns the number, which is
// 5.
int32_t AutomaticBackupsMenuField() { return kAutomaticBackups; }

// Searches from the top and returns the first match, so field numbers must stay unique or a later
// row can't be found. Field 0 gives null, as it stands for the menu bar and no row uses it. The
// pointer leads into the constant table and must not be freed.
const MenuEntry* MainMenuEntry(int32_t field) {
    for (const MenuEntry& e : kEntries)
        if (e.field == field) return &e;
    return nullptr;
}

std::vector<TesControlDecl> MainMenuControls() {
    std::vector<TesControlDecl> out;
    for (const MenuEntry& e : kEntries) {
        // The braces zero the members that are not set below.
        TesControlDecl c{};
        c.kind = e.kind;
        c.field = e.field;
        c.parent = e.parent;
        c.text = e.text;
        c.tip = e.tip;
        c.standard = e.standard;
        c.flags = e.flags;
        c.format = e.shortcut;
        // The null test comes first, so menus, separators and standard actions keep their flags
        // and no lookup is made for them. The flag is added with |= so that flags from the table
        // survive.
        if (e.procedure && !FindProcedure(e.procedure)) c.flags |= TES_CF_DISABLED;
        out.push_back(c);
    }
    return out;
}

}  // namespace sarnovax
