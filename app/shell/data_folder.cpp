// The data folder: chosen at start-up, remembered in SARNOVAX.INI, entered
// as the current directory (see data_folder.h).
#include "shell/data_folder.h"

#include "data/catalogue_tables.h"
#include "shell/main_frame.h"

#include "tsrun_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Works out which folder holds the catalogue and moves the process into it. ChooseDataFolder only
// picks a path and reports on it; EnterDataFolder creates the folder if need be, changes directory
// and records the path that CurrentDataFolder and FrameTitle read. Paths from the command line,
// the settings or a caller go through AbsoluteFolder, so they can be compared as plain text and
// still hold after the directory changes.
const char* const kSection = "Main";
const char* const kKey = "DataFolder";

std::string& Current() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string DefaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used instead.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "sarnovax").lexically_normal().string();
    const char* home = std::getenv("HOME");
    fs::path base = home && *home ? fs::path(home) : fs::current_path();
    return (base / ".local" / "share" / "sarnovax").lexically_normal().string();
}

std::string AbsoluteFolder(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    // With /r current, "./a/../data/" becomes "/r/data/" here and "/r/data" below; the root "/"
    // keeps its slash.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

DataFolderChoice ChooseDataFolder(const std::optional<std::string>& commandLine) {
    DataFolderChoice c;
    // An empty command-line value counts as none given.
    if (commandLine && !commandLine->empty()) {
        c.path = AbsoluteFolder(*commandLine);
        c.source = DataFolderSource::CommandLine;
    } else if (std::string remembered = tsrun::GetIni(kSection, kKey, "", kIniFile); !remembered.empty()) {
        c.path = AbsoluteFolder(remembered);
        c.source = DataFolderSource::Remembered;
    } else {
        c.path = DefaultDataFolder();
        c.source = DataFolderSource::Default;
    }
    std::error_code ec;
    // An error while looking gives false, the same as a missing folder.
    c.exists = fs::is_directory(c.path, ec);
    return c;
}

bool HoldsCatalogue(const std::string& folder) {
    for (const CatalogueTable& t : CatalogueTables()) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(folder) / t.fileName, ec)) return true;
    }
    return false;
}

std::string EnterDataFolder(const std::string& folder) {
    std::string path = AbsoluteFolder(folder);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        fs::create_directories(path, ec);
        if (ec) return "The data folder " + path + " could not be created: " + ec.message() + ".";
    }
    // On a directory, X_OK is the right to enter it and reach the files inside.
    if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0)
        return "The data folder " + path + " cannot be written to: " + std::strerror(errno) + ".";
    if (::chdir(path.c_str()) != 0)
        return "The data folder " + path + " cannot be opened: " + std::strerror(errno) + ".";
    // Recorded last, so a failed return above leaves the earlier folder recorded.
    Current() = path;
    return "";
}

const std::string& CurrentDataFolder() { return Current(); }

void RememberDataFolder(const std::string& folder) {
    // Stored as an absolute path because the next start may begin in another directory.
    Tes_PUTINI(kSection, kKey, AbsoluteFolder(folder).c_str(), kIniFile);
}

std::string FrameTitle() {
    const std::string& folder = Current();
    if (folder.empty() || folder == DefaultDataFolder()) return "Sarnovax";
    return "Sarnovax - " + folder;
}

}  // namespace sarnovax
