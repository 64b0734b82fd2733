// File → "Back Up..." and "Restore...", and the automatic backup at exit.
//
// Contract
//   Job:     File's Back Up and Restore, and the automatic backup at exit,
//            through the zvl program
//   Owns:    the zvl child process while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: results and failures are said in message boxes (and on
//            standard error at exit)
#ifndef SARNOVAX_BACKUP_PROCEDURES_H
#define SARNOVAX_BACKUP_PROCEDURES_H

namespace sarnovax {

void BackUpProcedure();
void RestoreProcedure();
// At program end, as the frame closes: today's automatic backup (a failure
// is said in a message box and on standard error).
void AutomaticBackupAtExit();

}  // namespace sarnovax

#endif
