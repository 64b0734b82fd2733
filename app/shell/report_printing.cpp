// Printing a report and telling where it went (see report_printing.h).
#include "shell/report_printing.h"

#include "data/ansi_text.h"

#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <string>

namespace sarnovax {
namespace {

// Prints an open report and tells the user the path when the runtime wrote a PDF file instead. At
// start-up the folder kept in the INI file is handed to the runtime, and a callback writes a newly
// reported folder back. Paths stay UTF-8 until they are shown, when they are converted for the
// window layer.
const char* const kSection = "Printing";
const char* const kFolderKey = "Folder";
// Holds the caller's pointer, not a copy, so the string must outlive the last folder callback;
// null turns the writing off.
const char* iniFileName = nullptr;

void RememberFolder(const char* folder) {
    if (iniFileName && folder && *folder) Tes_PUTINI(kSection, kFolderKey, folder, iniFileName);
}

// UTF-8 text as the window layer's Windows-1252, a '?' for each character
// that code page cannot hold (a path is shown even when a name in it is
// not Latin).
std::string Shown(const std::string& utf8) {
    std::string out;
    if (Utf8ToAnsi(utf8, out)) return out;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the character's length: 0xE2 gives 3, while a stray 0x80 falls to 1,
        // so the loop still advances.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        std::string one;
        if (i + n <= utf8.size() && Utf8ToAnsi(utf8.substr(i, n), one))
            out += one;
        else
            out += '?';
        i += n;
    }
    return out;
}

}  // namespace

void InitialiseReportPrinting(const char* iniFile) {
    iniFileName = iniFile;
    const std::string folder = tsrun::GetIni(kSection, kFolderKey, "", iniFile);
    Tes_REPORTsetPdfFolder(folder.c_str());
    Tes_REPORTwatchPdfFolder(&RememberFolder);
}

std::string SavedPdfMessage(const std::string& path) {
    return "The report was saved as a PDF file:\n" + path;
}

std::string SavedPdfStatus(const std::string& path) { return "Report saved as " + path; }

bool PrintReport(TesReport* report, const char* failureText) {
    if (Tes_REPORTprint(report) != 0) {
        Tes_MessageBox(failureText, "Print", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
        return false;
    }
    // The first call, without a buffer, gives the path's length; the size plus one below leaves
    // room for the terminating null.
    std::string path(static_cast<size_t>(Tes_REPORTprintedFile(report, nullptr, 0)), '\0');
    if (path.empty()) return true;
    Tes_REPORTprintedFile(report, path.data(), static_cast<uint32_t>(path.size() + 1));
    Tes_SetPropS(0, 1, TES_PROP_STATUS, Shown(SavedPdfStatus(path)).c_str());
    Tes_MessageBox(Shown(SavedPdfMessage(path)).c_str(), "Print", TES_ICON_INFORMATION, TES_BUTTON_OK,
                   TES_BUTTON_OK);
    return true;
}

}  // namespace sarnovax
