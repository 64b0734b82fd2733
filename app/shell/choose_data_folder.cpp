// Start-up check of the data folder and the "Data Folder..." procedure.
#include "shell/choose_data_folder.h"

#include "data/table_service.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"

#include "tsrun_desktop.h"

#include <string>

namespace sarnovax {
namespace {

// Settles which data folder the program works in, at start-up and later on request. Both entry
// points follow one path: pick a folder, confirm it if it holds no catalogue, enter it, and only
// then show it in the frame's title. They share frameWindow, which start-up sets, so
// EnterStartupDataFolder has to run first for a later change to reach the title.
const char* const kCaption = "Data Folder";

// 0 until EnterStartupDataFolder sets it; ShowTitle does nothing while it is 0.
TesWindow frameWindow = 0;

void Tell(const std::string& text, int32_t icon = TES_ICON_EXCLAMATION) {
    Tes_MessageBox(text.c_str(), kCaption, icon, TES_BUTTON_OK, TES_BUTTON_OK);
}

bool Ask(const std::string& text, int32_t buttons, int32_t defaultButton, int32_t yes) {
    // Any answer other than the yes button counts as no.
    return Tes_MessageBox(text.c_str(), kCaption, TES_ICON_QUESTION, buttons, defaultButton) == yes;
}

// A folder chosen by the user, "" when cancelled.
std::string ChooseFolder(const std::string& start) {
    char chosen[4096];
    if (!Tes_FileDialog(TES_FILE_FOLDER, "Choose the Data Folder", start.c_str(), nullptr, chosen,
                        sizeof chosen))
        return "";
    return AbsoluteFolder(chosen);
}

void ShowTitle() {
    if (frameWindow != 0) Tes_SetPropS(frameWindow, 0, TES_PROP_TEXT, FrameTitle().c_str());
}

bool AnyTableOpen() {
    for (const CatalogueTable& t : CatalogueTables())
        if (TableUseCount(t.id) > 0) return true;
    return false;
}

// Asks before a folder without a catalogue is taken: true to create one there.
bool AcceptEmptyFolder(const std::string& folder) {
    if (HoldsCatalogue(folder)) return true;
    // Cancel is the default button, so a hasty Enter does not create a catalogue in the wrong
    // folder.
    return Ask("The folder " + folder +
                   " holds no catalogue yet.\n\nCreate a new, empty catalogue there?",
               TES_BUTTON_YES | TES_BUTTON_CANCEL, TES_BUTTON_CANCEL, TES_BUTTON_YES);
}

}  // namespace

bool EnterStartupDataFolder(TesWindow frame) {
    frameWindow = frame;
    DataFolderChoice choice = ChooseDataFolder(StartupCommandLine().dataFolder);
    std::string folder = choice.path;
    // Only a remembered folder that is missing leads to a question; a folder from another source
    // goes straight to EnterDataFolder.
    if (choice.source == DataFolderSource::Remembered && !choice.exists) {
        std::string text = "The data folder " + folder +
                           " is not there any more (is a network drive not connected?).\n\n"
                           "Choose another folder? No opens the default folder " +
                           DefaultDataFolder() + ".";
        std::string other;
        if (Ask(text, TES_BUTTON_YES | TES_BUTTON_NO, TES_BUTTON_YES, TES_BUTTON_YES)) {
            other = ChooseFolder(DefaultDataFolder());
            // Refusing to create a catalogue counts like cancelling the dialog: the default folder
            // is used.
            if (!other.empty() && !AcceptEmptyFolder(other)) other.clear();
        }
        folder = other.empty() ? DefaultDataFolder() : other;
        // Falling back to the default is not remembered here, so a folder on a disconnected drive
        // is not overwritten by it.
        if (!other.empty()) RememberDataFolder(other);
    }
    std::string error = EnterDataFolder(folder);
    if (!error.empty()) {
        Tell(error, TES_ICON_HAND);
        return false;
    }
    if (choice.source == DataFolderSource::CommandLine && HoldsCatalogue(folder)) RememberDataFolder(folder);
    ShowTitle();
    return true;
}

void ChooseDataFolderProcedure() {
    const std::string current = CurrentDataFolder();
    if (!Ask("The catalogue's data is in the folder\n" + current + "\n\nChoose another folder?",
             TES_BUTTON_YES | TES_BUTTON_NO, TES_BUTTON_NO, TES_BUTTON_YES))
        return;
    std::string folder = ChooseFolder(current);
    if (folder.empty() || folder == current) return;
    if (!AcceptEmptyFolder(folder)) return;
    // Checked before anything changes: a window that stays open or a table still in use belongs to
    // the current folder.
    if (Tes_CloseOtherWindows(1000) > 0 || AnyTableOpen()) {
        Tell("The data folder was not changed: close the open windows first.");
        return;
    }
    std::string error = EnterDataFolder(folder);
    if (!error.empty()) {
        Tell(error + "\n\nThe catalogue stays in " + current + ".");
        // The failed attempt may have left the current folder, so it is entered again. The new
        // folder is remembered only further down, after success.
        if (!EnterDataFolder(current).empty()) Tell("The data folder " + current + " cannot be opened again.");
        return;
    }
    RememberDataFolder(folder);
    ShowTitle();
}

}  // namespace sarnovax
