// The header facts of a data file, read without opening it as a database.
//
// The 512-byte header at offset 0 is read through the engine's OS file
// layer (enciphered with the owner password when one is given) and decoded
// and checked with the engine's header code; nothing is written, no lock
// is taken, and a header that fails its check is described, never trusted
// further. What the header tells: change count, last id, root page, data
// end, the regions in use with their pages, and whether a log is pending
// (an interrupted commit that the next open completes).
//
// A file whose header lacks the format's mark cannot be told apart from a
// foreign file without its password: the mark is enciphered too. Such a
// file is reported as "enciphered, or not a data file" until a password
// reads it.
#ifndef ZVL_TOOL_DATA_FILE_INFO_H
#define ZVL_TOOL_DATA_FILE_INFO_H

#include <cstdint>
#include <ostream>
#include <string>

namespace zvl::tool {

// Writes the facts of the file at path to out and problems to err (each
// "zvl: path: ..."). Returns kExitOk when the header is sound (or the file
// is empty, a data file not yet written), kExitFailed when it is not a data
// file of this format, cannot be read without (or with) the password given,
// or fails its check, and kExitCannotStart when it cannot be opened.
int DescribeDataFile(const std::string& path, const std::string& password, std::ostream& out, std::ostream& err);

}  // namespace zvl::tool

#endif
