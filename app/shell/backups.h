// Backups of the data folder: one archive of the catalogue's data files,
// taken by the zvl tool as one consistent state (zvl_program.h), and the
// automatic daily backups kept in the data folder's backups/.
//
// Contract
//   Job:     name and take backups, restore one, and at exit take the day's
//            automatic backup (at most one a day, the newest 7 kept) unless
//            [Backup] Automatic=0 in SARNOVAX.INI turns them off.
//   Owns:    the backup archives it names, in the backup folder.
//   Threads: procedure threads (the tool runs as a child process).
//   Codes:   "" or what went wrong in the user's words (the tool's own
//            messages, without its "zvl: " prefix).
#ifndef SARNOVAX_BACKUPS_H
#define SARNOVAX_BACKUPS_H

#include <string>

namespace sarnovax {

constexpr int kAutomaticBackupsKept = 7;

// "sarnovax-2026-12-19.zip" for today's date.
std::string BackupFileName();

// Writes archive; returns "" or the reason it was not written.
std::string BackUpFolder(const std::string& folder, const std::string& archive, std::string* summary = nullptr);
// Replaces the folder's data files with archive's after checking it;
// returns "" or why nothing (or what) was changed.
std::string RestoreFolder(const std::string& archive, const std::string& folder, std::string* summary = nullptr);

bool AutomaticBackupsOn();
void SetAutomaticBackups(bool on);
// Takes today's backup into folder/backups/ when there is none yet and
// removes all but the newest kAutomaticBackupsKept. Returns "" or the
// reason it failed (nothing to back up is no failure).
std::string TakeAutomaticBackup(const std::string& folder);

}  // namespace sarnovax

#endif
