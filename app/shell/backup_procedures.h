// File → "Back Up..." and "Restore...", and the automatic backup at exit.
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
