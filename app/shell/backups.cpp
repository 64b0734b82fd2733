// Backups through the zvl tool (see backups.h).
#include "shell/backups.h"

#include "shell/data_folder.h"
#include "shell/main_frame.h"
#include "shell/zvl_program.h"

#include "tsrun_settings.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// The tool's messages, one a line, without its "zvl: " prefix.
std::string Messages(const ToolRun& run) {
    // Error output wins when there is any; standard output is used only when the error text is
    // empty.
    std::string text = run.err.empty() ? run.out : run.err;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // Cuts one line per round, and the last one may lack its newline. "zvl: a\n\nzvl: b" gives
        // "a\nb": prefixes are removed, blank lines dropped, and newlines put only between lines.
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("zvl: ", 0) == 0) line.erase(0, 5);
        if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Keeps a failure from looking like success: callers take an empty string as no error, so a
    // silent failure still needs some text.
    if (out.empty()) out = "The zvl program ended with status " + std::to_string(run.status) + ".";
    return out;
}

std::string Outcome(const ToolRun& run, std::string* summary) {
    // Turns the exit status into the convention used by the callers: empty for success, with the
    // messages going to summary if one was passed, otherwise the messages themselves. On failure
    // summary is left untouched.
    if (run.status == 0) {
        if (summary) *summary = Messages(run);
        return "";
    }
    return Messages(run);
}

}  // namespace

std::string BackupFileName() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[40];
    // Year, month and day in this order and zero-padded make the names sort by date. The result
    // has 9 + 10 + 4 = 23 characters, well within the buffer.
    std::strftime(name, sizeof name, "sarnovax-%Y-%m-%d.zip", &tm);
    return name;
}

std::string BackUpFolder(const std::string& folder, const std::string& archive, std::string* summary) {
    return Outcome(RunZvlTool({"backup", folder, archive}), summary);
}

std::string RestoreFolder(const std::string& archive, const std::string& folder, std::string* summary) {
    return Outcome(RunZvlTool({"restore", archive, folder}), summary);
}

// A missing entry counts as on, and only "0" turns the backups off.
bool AutomaticBackupsOn() { return tsrun::GetIni("Backup", "Automatic", "1", kIniFile) != "0"; }
void SetAutomaticBackups(bool on) { Tes_PUTINI("Backup", "Automatic", on ? "1" : "0", kIniFile); }

std::string TakeAutomaticBackup(const std::string& folder) {
    // Nothing to back up is not an error, so no folder is created and the exit stays quiet.
    if (!HoldsCatalogue(folder)) return "";
    const fs::path backups = fs::path(folder) / "backups";
    std::error_code ec;
    fs::create_directories(backups, ec);
    if (ec) return "The folder " + backups.string() + " for the automatic backups cannot be made: " + ec.message() + ".";
    const fs::path today = backups / BackupFileName();
    // One archive a day: a later exit on the same day keeps the first one and goes straight on to
    // the clearing.
    if (!fs::exists(today, ec)) {
        // Returning here skips the clearing below, so a failed backup does not cost an older one.
        if (std::string error = BackUpFolder(folder, today.string()); !error.empty()) return error;
    }
    // The names carry the date, so their order is the backups' order.
    std::vector<fs::path> taken;
    for (const auto& e : fs::directory_iterator(backups, ec)) {
        const std::string name = e.path().filename().string();
        // Only regular files with the automatic name pattern are collected, so other files in the
        // folder are neither counted nor deleted.
        if (e.is_regular_file() && name.rfind("sarnovax-", 0) == 0 && e.path().extension() == ".zip")
            taken.push_back(e.path());
    }
    std::sort(taken.begin(), taken.end());
    // Deletes from the oldest end. Adding on the left avoids an unsigned subtraction that would
    // wrap when there are few files: with 5 taken and a limit of 3, i = 0 and 1 are removed; with
    // 2 taken, none. A failed removal is ignored and met again next time.
    for (size_t i = 0; i + kAutomaticBackupsKept < taken.size(); ++i) fs::remove(taken[i], ec);
    return "";
}

}  // namespace sarnovax
