// Where the catalogue keeps its tables: the data folder.
//
// Contract
//   Job:     decide the data folder at start-up — the command line's --data,
//            else the folder remembered in SARNOVAX.INI ([Main] DataFolder),
//            else the default $XDG_DATA_HOME/sarnovax (~/.local/share/sarnovax)
//            — and make it the folder the tables are opened in. The tables'
//            file names are bare ("sermon.dat"), so the catalogue runs with
//            the data folder as its current directory; paths are made
//            absolute before it is entered.
//   Owns:    the current data folder (process wide).
//   Threads: start-up and procedures under the runtime lock; the folder
//            changes only while no table is open.
//   Codes:   EnterDataFolder returns "" or what went wrong in the user's words.
#ifndef SARNOVAX_DATA_FOLDER_H
#define SARNOVAX_DATA_FOLDER_H

#include <optional>
#include <string>

namespace sarnovax {

enum class DataFolderSource { CommandLine, Remembered, Default };

struct DataFolderChoice {
    std::string path;            // absolute
    DataFolderSource source;
    bool exists;                 // the folder is there now
};

// $XDG_DATA_HOME/sarnovax when XDG_DATA_HOME is set and absolute, else
// $HOME/.local/share/sarnovax.
std::string DefaultDataFolder();
// An absolute, normalised form of path (relative to the current directory).
std::string AbsoluteFolder(const std::string& path);

// The folder to use: commandLine (when given), else the remembered one, else
// the default.
DataFolderChoice ChooseDataFolder(const std::optional<std::string>& commandLine);

// True when folder holds at least one of the catalogue's data files.
bool HoldsCatalogue(const std::string& folder);

// Creates folder when it is missing, then makes it current. Returns "" or
// the reason it cannot be used.
std::string EnterDataFolder(const std::string& folder);
// The folder entered last ("" before the first).
const std::string& CurrentDataFolder();

// Writes folder into SARNOVAX.INI as the one to use next time.
void RememberDataFolder(const std::string& folder);

// The frame's title: "Sarnovax", with " - <folder>" when the current folder
// is not the default one.
std::string FrameTitle();

}  // namespace sarnovax

#endif
