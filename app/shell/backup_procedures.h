// File → "Back Up..." and "Restore...", the automatic backup at exit and
// File's "Automatic Backups" entry that turns it on and off.
//
// Contract
//   Job:     File's Back Up and Restore, and the automatic backup at exit,
//            through the zvl program; the check mark of "Automatic Backups"
//            kept as [Backup] Automatic in SARNOVAX.INI says
//   Owns:    the zvl child process while it runs
//   Threads: procedure threads, one at a time under the runtime lock; the
//            check mark on the frame's own thread
//   Codes:   none: results and failures are said in message boxes (and on
//            standard error at exit)
#ifndef SARNOVAX_BACKUP_PROCEDURES_H
#define SARNOVAX_BACKUP_PROCEDURES_H

#include "tsrun_window.h"

#include <cstdint>

namespace sarnovax {

void BackUpProcedure();
void RestoreProcedure();
// At program end, as the frame closes: today's automatic backup (a failure
// is said in a message box and on standard error).
void AutomaticBackupAtExit();
// The frame's "Automatic Backups" entry (field) shows the setting; chosen
// (Qt has already flipped its mark), the setting takes the mark's new state
// and is saved.
void ShowAutomaticBackupsSetting(TesWindow frame, int32_t field);
void AutomaticBackupsChosen(TesWindow frame, int32_t field);

}  // namespace sarnovax

#endif
