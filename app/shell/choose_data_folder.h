// The user's side of the data folder: the start-up check and the File menu's
// "Data Folder..." (see data_folder.h for where the folder comes from).
//
// Contract
//   Job:     the data folder at start-up and File's Data Folder...: say a
//            missing folder, let the user choose another
//   Owns:    nothing: the choice is kept through data_folder.h
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   EnterStartupDataFolder false when no folder could be entered
//            (the user was told why)
#ifndef SARNOVAX_CHOOSE_DATA_FOLDER_H
#define SARNOVAX_CHOOSE_DATA_FOLDER_H

#include "tsrun_window.h"

namespace sarnovax {

// At start-up, with the frame open: enters the folder the command line, the
// INI file or the default names. A remembered folder that is not there any
// more is said so, and the user may choose another (or take the default).
// A folder from the command line that holds the catalogue is remembered.
// Returns false when no folder could be entered (the user was told why).
bool EnterStartupDataFolder(TesWindow frame);

// The procedure of File → "Data Folder...": shows the current folder and
// lets the user choose another; closes the other windows before changing.
void ChooseDataFolderProcedure();

}  // namespace sarnovax

#endif
