// The tables a data file holds, read from its tree for `zvl tables`,
// `zvl schema` and `zvl check`.
//
// The file is opened for reading only. Its header is looked at first (a
// foreign or damaged header stops the reading before any page is touched),
// then the engine opens it in read mode and holds a reader's access
// bracket until the file is closed: the reading waits for a writer's
// commit to end and keeps writers waiting while it runs, so it is safe
// beside a running program, and an interrupted commit's log is read
// through, as every reader does, without writing anything. The tree is then
// read through the engine: the name entries give each table's name and id,
// the table's record-count entry its number of records, its definition
// chunks the stored definition. Pages the engine cannot read end in its
// internal error.
#ifndef ZVL_TOOL_STORED_TABLES_H
#define ZVL_TOOL_STORED_TABLES_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl {
struct DataFile;
}

namespace zvl::tool {

struct StoredTable {
    std::string name;                 // as stored (upper case)
    uint8_t id[4] = {0, 0, 0, 0};
    bool hasId = false;               // the name entry carries a 4-byte id
    bool hasCount = false;
    uint32_t records = 0;
    std::vector<uint8_t> definition;  // the stored definition stream
};

// The data file's name as the driver completes it (".ZVL" added to a name
// without an extension).
bool ResolveDataFile(const std::string& file, std::string& path, std::string& error);

// An open data file for reading; closed when it goes.
class ReadOnlyDataFile {
public:
    ReadOnlyDataFile();
    ~ReadOnlyDataFile();
    ReadOnlyDataFile(const ReadOnlyDataFile&) = delete;
    ReadOnlyDataFile& operator=(const ReadOnlyDataFile&) = delete;

    // Returns kExitOk, or with error set the status the command ends with:
    // kExitCannotStart for a file that is missing, not a data file, or not
    // readable with the password given; kExitFailed for a damaged header
    // or a log that cannot be read through.
    int Open(const std::string& path, const std::string& password, std::string& error);
    DataFile* file() { return file_; }
    bool empty() const { return empty_; }  // a file with no header yet

private:
    DataFile* file_;
    bool empty_ = false;
};

// Every table of an open file, in name order.
std::vector<StoredTable> ReadStoredTables(DataFile* file);

}  // namespace zvl::tool

#endif
