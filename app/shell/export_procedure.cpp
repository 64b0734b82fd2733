// The Export procedure of the File menu.
#include "shell/export_procedure.h"

#include "shell/catalogue_export.h"
#include "shell/data_folder.h"
#include "shell/main_frame.h"

#include "tsrun_desktop.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace sarnovax {

// Exports the catalogue of the current data folder into a folder the user picks, and says the
// outcome in a message box. It stops early when there is no catalogue, and silently when the
// chooser is cancelled. The chosen folder is stored before the export runs, so it is offered again
// even after a failure.
void ExportProcedure() {
    const std::string folder = CurrentDataFolder();
    if (!HoldsCatalogue(folder)) {
        Tes_MessageBox(("The data folder " + folder + " holds no catalogue yet: there is nothing to export.").c_str(),
                       "Export", TES_ICON_INFORMATION, TES_BUTTON_OK, TES_BUTTON_OK);
        return;
    }
    std::string start = tsrun::GetIni("Export", "Folder", "", kIniFile);
    std::error_code ec;
    // A stored folder that has gone is replaced by HOME, or by the data folder when HOME is unset
    // or empty.
    if (start.empty() || !fs::is_directory(start, ec)) {
        const char* home = std::getenv("HOME");
        start = home && *home ? home : folder;
    }
    char chosen[4096];
    if (!Tes_FileDialog(TES_FILE_FOLDER, "Export the Catalogue into a Folder", start.c_str(), nullptr, chosen,
                        sizeof chosen))
        return;
    Tes_PUTINI("Export", "Folder", chosen, kIniFile);
    Tes_SetWaitCursor(1);
    ExportSummary summary;
    const std::string error = ExportCatalogue(folder, chosen, &summary);
    // Reset before either message box appears, on success and failure alike.
    Tes_SetWaitCursor(0);
    if (!error.empty()) {
        Tes_MessageBox(("The catalogue was not exported:\n" + error).c_str(), "Export", TES_ICON_EXCLAMATION,
                       TES_BUTTON_OK, TES_BUTTON_OK);
        return;
    }
    std::string text = "The catalogue (" + std::to_string(summary.sermons) + " sermons) was exported into " +
                       std::string(chosen) + ":\n";
    for (const std::string& f : summary.files) text += "\n" + fs::path(f).filename().string();
    Tes_MessageBox(text.c_str(), "Export", TES_ICON_INFORMATION, TES_BUTTON_OK, TES_BUTTON_OK);
}

}  // namespace sarnovax
