// Test fixture: the nine catalogue tables kept in memory behind a stand-in
// driver, reached through the runtime's real file statements.
//
// Each table keeps its records in record order with an id and a version.
// Keys order entries by (key value, id), texts compared without regard to
// case as the catalogue's keys do; a blank-excluding key leaves blank values
// out. A key-ordered read remembers the entry it returned last, so after
// the record was deleted or rewritten with another key value the next read
// continues from the place the record held, as the real driver does.
// LOGOUT keeps a copy of the table that ROLLBACK restores. WATCH arms the
// change check of the next read; a PUT of a record whose version moved since
// then fails with 89. Faults are scripted per table and operation: the codes
// of the next calls, in order (0 lets a call through).
//
// Contract
//   Job:     the nine catalogue tables in memory behind a stand-in driver,
//            reached through the real file statements
//   Owns:    the records while it lives
//   Threads: the test's own thread and the procedure threads it starts (under
//            the runtime lock)
//   Codes:   the ZARVELIN error codes a real table would give for the same
//            calls
#ifndef SARNOVAX_MEMORY_TABLES_TEST_SUPPORT_H
#define SARNOVAX_MEMORY_TABLES_TEST_SUPPORT_H

#include "catalogue_tables.h"
#include "standard_messages.h"
#include "table_service.h"
#include "tsrun_file_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace memtables {

using sarnovax::CatalogueTable;
using sarnovax::TableId;

struct Row {
    int64_t id;
    std::string image;
    uint32_t version = 0;
};

struct Entry {
    std::string key;
    int64_t id;
    bool operator<(const Entry& o) const { return key != o.key ? key < o.key : id < o.id; }
};

struct TableState {
    const CatalogueTable* table = nullptr;
    std::vector<Row> rows;
    bool open = false;
    ZvlKeyBlock* key = nullptr;
    std::optional<Entry> cursor;   // reads continue after this entry
    int64_t current = -1;
    bool watchArmed = false, watching = false;
    uint32_t watchedVersion = 0;
    std::optional<std::vector<Row>> backup;
    std::map<int32_t, std::deque<int32_t>> faults;
    int busyLogouts = 0;           // -1: always busy
    int64_t nextId = 1;
    std::vector<int32_t> operations;
};

class Tables;
inline Tables* current = nullptr;

class Tables {
public:
    Tables() {
        for (const CatalogueTable& t : sarnovax::CatalogueTables()) {
            state_[Index(t.id)].table = &t;
            savedEntries_[Index(t.id)] = t.declaration->driverEntry;
            t.declaration->driverEntry = reinterpret_cast<void*>(&Entry_);
        }
        current = this;
    }
    ~Tables() {
        for (const CatalogueTable& t : sarnovax::CatalogueTables()) {
            while (sarnovax::TableUseCount(t.id) > 0) sarnovax::ReleaseTable(t.id);
            t.declaration->driverEntry = savedEntries_[Index(t.id)];
        }
        if (Tes_TransactionFileCount() >= 0) Tes_ROLLBACK();
        current = nullptr;
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    TableState& State(TableId id) { return state_[Index(id)]; }

    // Every call in order: the table and the operation.
    std::vector<std::pair<TableId, int32_t>> log;
    // The tables of the calls of one operation, in order.
    std::vector<TableId> TablesOf(int32_t operation) const {
        std::vector<TableId> out;
        for (const auto& [t, op] : log)
            if (op == operation) out.push_back(t);
        return out;
    }

    // Adds a record whose named text fields hold the given values (the rest
    // blank or 0). Returns its id.
    int64_t Add(TableId id, const std::vector<std::pair<std::string, std::string>>& values) {
        TableState& s = State(id);
        std::string image(s.table->recordLength, '\0');
        for (const sarnovax::FieldLayout& f : s.table->fields)
            if (f.type == ZVL_TYPE_STRING) std::memset(&image[f.offset], ' ', f.size);
        for (const auto& [name, value] : values) {
            const sarnovax::FieldLayout& f = Field(id, name);
            std::memcpy(&image[f.offset], value.data(), std::min<size_t>(value.size(), f.size));
        }
        s.rows.push_back({s.nextId, image, 0});
        return s.nextId++;
    }

    // The named text field of every record, in record order, trailing blanks
    // removed.
    std::vector<std::string> Values(TableId id, const std::string& name) {
        const sarnovax::FieldLayout& f = Field(id, name);
        std::vector<std::string> out;
        for (const Row& r : State(id).rows) out.push_back(Trim(r.image.substr(f.offset, f.size)));
        return out;
    }

    // Another station rewrites record id.
    void ChangeBehind(TableId id, int64_t record) {
        for (Row& r : State(id).rows)
            if (r.id == record) ++r.version;
    }

    // Reads record id into the table's buffer as a browse does before it
    // calls a form: by its position, with the change check armed.
    void Load(TableId id, int64_t record) {
        TableState& s = State(id);
        s.watchArmed = true;
        ASSERT_TRUE(Read(s, record)) << "no record " << record;
    }

    void Fail(TableId id, int32_t operation, std::deque<int32_t> codes) {
        State(id).faults[operation] = std::move(codes);
    }

    static std::string Trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

private:
    static size_t Index(TableId id) { return static_cast<size_t>(id); }

    static const sarnovax::FieldLayout& Field(TableId id, const std::string& name) {
        for (const sarnovax::FieldLayout& f : sarnovax::Table(id).fields)
            if (name == f.name) return f;
        ADD_FAILURE() << "no field " << name;
        return sarnovax::Table(id).fields[0];
    }

    static std::string KeyValue(const TableState& s, const ZvlKeyBlock* key, const char* image) {
        std::string out;
        for (uint8_t c = 0; c < key->componentCount; ++c) {
            const sarnovax::FieldLayout& f = s.table->fields[key->components[c] - 1];
            std::string part(image + f.offset, f.size);
            if (f.type == ZVL_TYPE_STRING) {
                for (char& ch : part) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            } else if (f.type == ZVL_TYPE_LONG) {
                int32_t v;
                std::memcpy(&v, image + f.offset, 4);
                const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
                part = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                        static_cast<char>(u >> 8), static_cast<char>(u)};
            }
            out += part;
        }
        return out;
    }

    static bool Blank(const std::string& keyValue) {
        return keyValue.find_first_not_of(' ') == std::string::npos;
    }

    static std::vector<Entry> Entries(const TableState& s, const ZvlKeyBlock* key) {
        std::vector<Entry> out;
        for (const Row& r : s.rows) {
            std::string k = KeyValue(s, key, r.image.data());
            if ((key->attributes & ZVL_KEY_EXCLUDE_BLANK) && Blank(k)) continue;
            out.push_back({k, r.id});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static Row* Find(TableState& s, int64_t id) {
        for (Row& r : s.rows)
            if (r.id == id) return &r;
        return nullptr;
    }

    static char* Buffer(const TableState& s) { return static_cast<char*>(s.table->record); }

    static bool Read(TableState& s, int64_t id) {
        Row* r = Find(s, id);
        if (r == nullptr) return false;
        std::memcpy(Buffer(s), r->image.data(), r->image.size());
        s.current = id;
        if (s.watchArmed) {
            s.watchArmed = false;
            s.watching = true;
            s.watchedVersion = r->version;
        }
        return true;
    }

    // Whether the buffer would duplicate another record's entry of a unique
    // key (all unique keys when key is null).
    static bool Duplicates(const TableState& s, const ZvlKeyBlock* only, int64_t except) {
        for (ZvlKeyBlock* key : s.table->keys) {
            if (only != nullptr && key != only) continue;
            if (key->attributes & ZVL_KEY_DUPLICATES) continue;
            const std::string mine = KeyValue(s, key, Buffer(s));
            if ((key->attributes & ZVL_KEY_EXCLUDE_BLANK) && Blank(mine)) continue;
            for (const Row& r : s.rows)
                if (r.id != except && KeyValue(s, key, r.image.data()) == mine) return true;
        }
        return false;
    }

    static std::string TakeString() {
        TesTemp temp;
        Tes_PopTemp(&temp);
        std::string out(temp.address == nullptr ? "" : temp.address, temp.length);
        Tes_freestr(&temp);
        return out;
    }

    static intptr_t Refuse(void* declaration, int32_t code) {
        Tes_seterror(code);
        Tes_FileError = declaration;
        return 0;
    }

    static intptr_t Entry_(int32_t operation, void* declaration, intptr_t* args) {
        TableState* found = nullptr;
        for (TableState& s : current->state_)
            if (s.table->declaration == declaration) found = &s;
        if (found == nullptr) return Refuse(declaration, 80);
        TableState& s = *found;
        s.operations.push_back(operation);
        Tes_clearerror();
        current->log.push_back({s.table->id, operation});
        // Strings are taken first, whatever the outcome.
        std::string token;
        if (operation == 60 || (operation >= 63 && operation <= 67 && operation != 65))
            token = TakeString();
        auto fault = s.faults.find(operation);
        if (fault != s.faults.end() && !fault->second.empty()) {
            const int32_t code = fault->second.front();
            fault->second.pop_front();
            if (code != 0) return Refuse(declaration, code);
        }
        ZvlKeyBlock* key = reinterpret_cast<ZvlKeyBlock*>(args[0]);
        switch (operation) {
            case 25: s.open = true; return 0;                      // OPEN
            case 7: s.open = false; return 0;                      // CLOSE
            case 10: return 0;                                     // CREATE
            case 58: s.watchArmed = true; return 0;                // WATCH
            case 44:                                               // SETKEY
                s.key = key;
                s.cursor.reset();
                return 0;
            case 45:                                               // SETKEYVALUE
                s.key = key;
                s.cursor = memtables::Entry{KeyValue(s, key, Buffer(s)), -1};
                return 0;
            case 24: {                                             // NEXT
                if (s.key == nullptr) return Refuse(declaration, 33);
                for (const memtables::Entry& e : Entries(s, s.key)) {
                    if (s.cursor && !(*s.cursor < e)) continue;
                    s.cursor = e;
                    Read(s, e.id);
                    return 0;
                }
                return Refuse(declaration, 33);
            }
            case 15: {                                             // GET by key
                const std::string k = KeyValue(s, key, Buffer(s));
                for (const memtables::Entry& e : Entries(s, key))
                    if (e.key == k) {
                        Read(s, e.id);
                        return 0;
                    }
                return Refuse(declaration, 35);
            }
            case 61:                                               // POSITION
            case 62: {                                             // KEYPOSITION
                if (Find(s, s.current) == nullptr) return Refuse(declaration, 33);
                const std::string t = "ID" + std::to_string(s.current);
                Tes_PushString(t.data(), static_cast<uint32_t>(t.size()));
                return 0;
            }
            case 66:                                               // REGETFILE
            case 67: {                                             // REGETKEY
                int64_t id = -1;
                if (token.rfind("ID", 0) == 0) id = std::stoll(Tables::Trim(token.substr(2)));
                // As in a data file, a key that leaves blank records out has
                // no entry to find such a record by.
                const Row* r = Find(s, id);
                if (operation == 67 && r != nullptr && (key->attributes & ZVL_KEY_EXCLUDE_BLANK) &&
                    Blank(KeyValue(s, key, r->image.data())))
                    return Refuse(declaration, 35);
                return Read(s, id) ? 0 : Refuse(declaration, 35);
            }
            case 1: {                                              // ADD
                if (Duplicates(s, nullptr, -1)) return Refuse(declaration, 40);
                s.rows.push_back({s.nextId, std::string(Buffer(s), s.table->recordLength), 0});
                s.current = s.nextId++;
                return 0;
            }
            case 30: {                                             // PUT
                Row* r = Find(s, s.current);
                if (r == nullptr) return Refuse(declaration, 33);
                if (s.watching && r->version != s.watchedVersion) return Refuse(declaration, 89);
                if (Duplicates(s, nullptr, s.current)) return Refuse(declaration, 40);
                r->image.assign(Buffer(s), s.table->recordLength);
                ++r->version;
                s.watching = false;
                return 0;
            }
            case 11: {                                             // DELETE
                auto it = std::find_if(s.rows.begin(), s.rows.end(),
                                       [&](const Row& r) { return r.id == s.current; });
                if (it == s.rows.end()) return Refuse(declaration, 33);
                s.rows.erase(it);
                s.current = -1;
                return 0;
            }
            case 57: return Duplicates(s, key, -1) ? 1 : 0;        // KEYDUPLICATE
            case 12: return Duplicates(s, nullptr, -1) ? 1 : 0;    // DUPLICATE
            case 22:                                               // LOGOUT
                if (s.busyLogouts != 0) {
                    if (s.busyLogouts > 0) --s.busyLogouts;
                    return Refuse(declaration, 32);
                }
                s.backup = s.rows;
                return 0;
            case 8:                                                // COMMIT
                s.backup.reset();
                return 0;
            case 40:                                               // ROLLBACK
                if (s.backup) s.rows = *s.backup;
                s.backup.reset();
                return 0;
            default:
                return Refuse(declaration, 80);
        }
    }

    TableState state_[sarnovax::kTableCount];
    void* savedEntries_[sarnovax::kTableCount] = {};
};

// The standard messages the code under test showed, answered from a script
// (default: the message's default button).
struct Messages {
    struct Shown {
        int id;
        std::string caption, text;
    };
    std::vector<Shown> shown;
    std::deque<int32_t> answers;

    Messages() {
        active = this;
        sarnovax::SetMessageSeam(&kSeam);
    }
    ~Messages() {
        sarnovax::SetMessageSeam(nullptr);
        active = nullptr;
    }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    std::vector<int> Ids() const {
        std::vector<int> out;
        for (const Shown& s : shown) out.push_back(s.id);
        return out;
    }

private:
    static inline Messages* active = nullptr;
    static int32_t Show(const sarnovax::StandardMessage& m) {
        active->shown.push_back({m.id, m.caption, m.text});
        if (active->answers.empty()) return m.defaultButton;
        const int32_t a = active->answers.front();
        active->answers.pop_front();
        return a;
    }
    [[noreturn]] static void Halt(const char* text) {
        ADD_FAILURE() << "program ended: " << text;
        throw std::runtime_error(text);
    }
    static constexpr sarnovax::MessageSeam kSeam = {&Show, &Halt};
};

}  // namespace memtables

#endif
