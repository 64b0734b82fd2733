// The sermon's document (see sermon_document.h).
#include "data/sermon_document.h"

#include "data/catalogue_tables.h"

#include "tsrun_desktop.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sarnovax {

// A folder set in the INI file is returned as it stands, without a check that it exists. With HOME
// unset or empty, the current directory takes the home folder's place.
std::string DocumentsFolder(const char* iniFile) {
    std::string folder = tsrun::GetIni("Documents", "Folder", "", iniFile);
    if (!folder.empty()) return folder;
    const char* home = std::getenv("HOME");
    const fs::path base = home && *home ? fs::path(home) : fs::current_path();
    std::error_code ec;
    // Passing ec keeps is_directory from throwing: a folder that cannot be examined counts as
    // absent, and base is returned.
    return fs::is_directory(base / "Documents", ec) ? (base / "Documents").string() : base.string();
}

void RememberDocumentsFolder(const char* iniFile, const std::string& folder) {
    Tes_PUTINI("Documents", "Folder", folder.c_str(), iniFile);
}

std::string DocumentPath(const std::string& fileName, const std::string& documentsFolder) {
    fs::path p(fileName);
    if (p.is_relative()) p = fs::path(documentsFolder) / p;
    // Normalising works on the text alone, so the file need not exist: "../a.odt" under
    // /home/u/Documents becomes /home/u/a.odt.
    return p.lexically_normal().string();
}

std::string NameToStore(const std::string& chosenPath, const std::string& documentsFolder, std::string& error) {
    const fs::path chosen = fs::path(chosenPath).lexically_normal();
    const fs::path relative = chosen.lexically_relative(fs::path(documentsFolder).lexically_normal());
    // With the folder /d/Docs, /d/Docs/2020/a.odt is stored as 2020/a.odt, while /d/x.odt gives
    // ../x.odt and is stored in full. An empty result means no relative path could be formed.
    const bool inside = !relative.empty() && *relative.begin() != "..";
    const std::string name = inside ? relative.string() : chosen.string();
    // Bytes are counted, not letters: 250 still fit, 251 are refused. On success error is left
    // untouched, so callers go by the returned name.
    if (name.size() > kFileNameSize) {
        error = "The file name " + name + " is " + std::to_string(name.size()) +
                " characters long; the File Name field holds " + std::to_string(kFileNameSize) +
                ". Choose a file with a shorter name or move it into the documents folder " + documentsFolder + ".";
        return "";
    }
    return name;
}

std::string OpenDocument(const std::string& fileName, const std::string& documentsFolder) {
    if (fileName.empty()) return "This sermon has no file name: there is no document to open.";
    const std::string path = DocumentPath(fileName, documentsFolder);
    switch (Tes_OpenDocument(path.c_str())) {
    case 0: return "";
    case 2: return "The document " + path + " does not exist (was it moved or renamed?).";
    default: return "The desktop has no application that opens " + path + ".";
    }
}

void OpenSermonDocument(const char* iniFile) {
    std::string name(sermonRecord.fileName, sizeof sermonRecord.fileName);
    // In an all-blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // name is erased and OpenDocument reports the missing file name.
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string error = OpenDocument(name, DocumentsFolder(iniFile));
    if (!error.empty())
        Tes_MessageBox(error.c_str(), "Open Document", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
}

}  // namespace sarnovax
