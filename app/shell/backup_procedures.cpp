// The Back Up and Restore procedures of the File menu.
#include "shell/backup_procedures.h"

#include "data/table_service.h"
#include "shell/backups.h"
#include "shell/data_folder.h"
#include "shell/main_frame.h"

#include "tsrun_desktop.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Runs the user's side of backing up and restoring: it picks files, asks, shows the wait cursor
// and reports, while BackUpFolder, RestoreFolder and TakeAutomaticBackup do the work. Those three
// return an empty string for success and otherwise the text to show, and each procedure here
// branches on that. Back Up and Restore share the remembered chooser folder. Restore also has to
// get windows and tables closed before it replaces anything.
void Say(const std::string& text, const char* caption, int32_t icon) {
    Tes_MessageBox(text.c_str(), caption, icon, TES_BUTTON_OK, TES_BUTTON_OK);
}

// Where the file chooser starts: the folder used last time, else the home folder.
std::string ChooserFolder(const char* key, const std::string& fallback) {
    // A remembered folder that has since been deleted or unmounted fails the directory test and
    // gives the fallback. The error code form keeps a failing lookup from throwing.
    std::string folder = tsrun::GetIni("Backup", key, "", kIniFile);
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) return folder;
    return fallback;
}

std::string Home() {
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are treated alike: the data folder is used.
    return home && *home ? home : CurrentDataFolder();
}

}  // namespace

void BackUpProcedure() {
    const std::string folder = CurrentDataFolder();
    if (!HoldsCatalogue(folder)) {
        Say("The data folder " + folder + " holds no catalogue yet: there is nothing to back up.", "Back Up",
            TES_ICON_INFORMATION);
        return;
    }
    // The chooser starts with a complete file path, the folder joined with today's suggested name,
    // so accepting it unchanged is enough.
    const std::string start = (fs::path(ChooserFolder("Folder", Home())) / BackupFileName()).string();
    char chosen[4096];
    if (!Tes_FileDialog(TES_FILE_SAVE, "Back Up the Catalogue", start.c_str(), "Backups (*.zip)", chosen,
                        sizeof chosen))
        return;
    std::string archive = chosen;
    // Only a name without any extension is completed: "june" becomes "june.zip", while "june.old"
    // stays as typed.
    if (fs::path(archive).extension().empty()) archive += ".zip";
    // Saved before the backup runs, so the folder is remembered even if the backup then fails.
    // Restore reads the same key but does not write it.
    Tes_PUTINI("Backup", "Folder", fs::path(archive).parent_path().c_str(), kIniFile);
    Tes_SetWaitCursor(1);
    std::string summary;
    const std::string error = BackUpFolder(folder, archive, &summary);
    // Reset before either message box, so the user does not answer under a wait cursor.
    Tes_SetWaitCursor(0);
    if (!error.empty()) {
        Say("The backup was not made:\n" + error, "Back Up", TES_ICON_EXCLAMATION);
        return;
    }
    Say("The catalogue was backed up.\n" + summary, "Back Up", TES_ICON_INFORMATION);
}

void RestoreProcedure() {
    const std::string folder = CurrentDataFolder();
    // Without a remembered folder the chooser opens in "backups" under the data folder, which is
    // where TakeAutomaticBackup puts its archives.
    const std::string start = ChooserFolder("Folder", (fs::path(folder) / "backups").string());
    char chosen[4096];
    if (!Tes_FileDialog(TES_FILE_OPEN, "Restore the Catalogue from a Backup", start.c_str(),
                        "Backups (*.zip);;All files (*)", chosen, sizeof chosen))
        return;
    const std::string archive = chosen;
    const std::string question = "Replace the catalogue in " + folder + " with the backup " + archive +
                                 "?\n\nThe backup is checked first. The files it replaces are kept in a "
                                 "folder \"replaced-...\" beside them. Every window is closed first.";
    // Cancel is the default button, and any answer other than Yes leaves before a window is closed
    // or a file touched.
    if (Tes_MessageBox(question.c_str(), "Restore", TES_ICON_QUESTION, TES_BUTTON_YES | TES_BUTTON_CANCEL,
                       TES_BUTTON_CANCEL) != TES_BUTTON_YES)
        return;
    // Windows are asked to close first and the tables are counted afterwards, as closing is what
    // releases them. One window left or one table in use is enough to refuse, so files are not
    // replaced under a running procedure.
    bool open = Tes_CloseOtherWindows(1000) > 0;
    for (const CatalogueTable& t : CatalogueTables()) open = open || TableUseCount(t.id) > 0;
    if (open) {
        Say("Nothing was restored: close the open windows first.", "Restore", TES_ICON_EXCLAMATION);
        return;
    }
    Tes_SetWaitCursor(1);
    std::string summary;
    // The archive comes first here, the reverse of BackUpFolder. Both parameters are strings, so
    // the compiler would not notice a swap.
    const std::string error = RestoreFolder(archive, folder, &summary);
    Tes_SetWaitCursor(0);
    if (!error.empty()) {
        Say("The catalogue was not restored:\n" + error, "Restore", TES_ICON_EXCLAMATION);
        return;
    }
    Say("The catalogue was restored.\n" + summary, "Restore", TES_ICON_INFORMATION);
}

void AutomaticBackupAtExit() {
    const std::string folder = CurrentDataFolder();
    if (folder.empty() || !AutomaticBackupsOn()) return;
    Tes_SetWaitCursor(1);
    const std::string error = TakeAutomaticBackup(folder);
    Tes_SetWaitCursor(0);
    // Success is silent, so the program closes without an extra click; a folder without a
    // catalogue also returns an empty string and ends here.
    if (error.empty()) return;
    // Written before the message box, which waits for an answer, so the reason is already on
    // standard error by then.
    std::fprintf(stderr, "SARNOVAX: the automatic backup was not made: %s\n", error.c_str());
    Say("Today's automatic backup was not made:\n" + error, "Back Up", TES_ICON_EXCLAMATION);
}

void ShowAutomaticBackupsSetting(TesWindow frame, int32_t field) {
    Tes_SetPropS(frame, field, TES_PROP_VALUE, AutomaticBackupsOn() ? "1" : "0");
}

void AutomaticBackupsChosen(TesWindow frame, int32_t field) {
    // Starts out empty, and only the exact text "1" switches backups on; anything else is stored
    // as off.
    char mark[8] = "";
    Tes_GetPropS(frame, field, TES_PROP_VALUE, mark, sizeof mark);
    // The mark already shows the choice; shown again it could undo a newer
    // click still on its way.
    SetAutomaticBackups(std::string(mark) == "1");
}

}  // namespace sarnovax
