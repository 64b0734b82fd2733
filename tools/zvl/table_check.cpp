// The table-level checks: the table's entries walked in key order through
// the engine, the expected key entries computed with the driver's own key
// encoding from a handle built out of the stored definition.
#include "table_check.h"

#include <cstring>

#include "btree.h"
#include "cli.h"
#include "engine_guard.h"
#include "data_file.h"
#include "declaration.h"
#include "entry.h"
#include "entry_layout.h"
#include "key_value.h"
#include "memo_chunks.h"
#include "schema.h"
#include "stored_definition.h"
#include "table_handle.h"

namespace zvl::tool {
namespace {

// Entries whose keys start with prefix, in key order; the visitor gets
// copies, since what a find returns belongs to the cache.
template <class Visit>
void ForEachWithPrefix(DataFile* f, const std::vector<uint8_t>& prefix, Visit visit) {
    // The search starts from the bare prefix, then from each key it found. The loop moves forward
    // only because FindNextEntry gives the entry after the probe.
    std::vector<uint8_t> probe = prefix;
    std::vector<uint8_t> payload;
    for (;;) {
        EntryPtr key = MakeEntry(probe.data(), static_cast<uint32_t>(probe.size()), nullptr, 0);
        const Entry* e = FindNextEntry(f, key.get());
        // The length is tested first, so the comparison never reads past the end of a key shorter
        // than the prefix.
        if (e == nullptr || e->keyLength < prefix.size() || std::memcmp(e->bytes(), prefix.data(), prefix.size()) != 0)
            return;
        // Both copies are taken before the visit, as the visitors make finds of their own. The
        // copied key is also where the next step starts, so a visitor must leave it unchanged.
        probe.assign(e->bytes(), e->bytes() + e->keyLength);
        payload.assign(e->payload(), e->payload() + e->payloadLength());
        visit(probe, payload);
    }
}

// The five bytes that begin a table's entry keys: its id, then the kind. For key entries the key's
// number stands in the kind's place, so key 1 of table 0 0 0 5 has the prefix 0 0 0 5 1.
std::vector<uint8_t> Prefix(const uint8_t id[4], uint8_t kind) { return {id[0], id[1], id[2], id[3], kind}; }

// The entry returned belongs to the cache, so callers use it before their next find. Null means
// there is no such entry.
const Entry* FindKey(DataFile* f, const uint8_t* key, uint32_t length) {
    EntryPtr k = MakeEntry(key, length, nullptr, 0);
    return FindEntry(f, k.get());
}

// Keys with either index flag are left out of both directions of the check: no record is reported
// for lacking an entry in them, and their entries and counts are not examined.
bool Maintained(const KeyInfo& key) { return (key.flags & (kKeyIndex | kKeyRuntimeIndex)) == 0; }

// Checks one table in both directions: from each record to the key entries it should have, and
// from each key entry back to the record it names. Either pass alone would miss faults the other
// finds. Both passes use the handle's single record buffer, so whatever is in it lasts only until
// the next record is loaded. The file, table, handle and fault list are held by reference and must
// outlive the checker.
class TableChecker {
public:
    TableChecker(DataFile* f, const StoredTable& t, TableHandle& h, std::vector<std::string>& faults)
        : f_(f), t_(t), h_(h), faults_(faults), where_("table " + t.name + ": ") {}

    void Run() {
        // Has to come first: Records consults the counts while it walks, and the vectors are empty
        // until this call sizes them.
        ReadKeyCounts();
        const uint64_t records = Records();
        if (!t_.hasCount) Fault("no record count entry");
        else if (t_.records != records)
            Fault("its count says " + std::to_string(t_.records) + " records, the file holds " +
                  std::to_string(records));
        for (uint32_t k = 0; k < h_.keyCount; ++k) {
            if (Maintained(h_.keys[k])) KeyEntries(h_.keys[k]);
        }
        MemoChunks();
    }

private:
    void Fault(const std::string& text) { faults_.push_back(where_ + text); }
    std::string KeyName(const KeyInfo& key) const { return std::string("key ") + key.name + ": "; }

    bool LoadRecord(uint32_t number) {
        uint8_t dataKey[kDataKeyLength];
        uint8_t recordId[4];
        IdImage(number, recordId);
        WriteDataKey(dataKey, t_.id, recordId);
        const Entry* d = FindKey(f_, dataKey, kDataKeyLength);
        // A record of the wrong length counts as not loaded, which keeps the copy within both
        // images. On false the record buffer still holds the earlier record.
        if (d == nullptr || d->payloadLength() != h_.recordLength) return false;
        std::memcpy(h_.record, d->payload(), h_.recordLength);
        return true;
    }

    void ReadKeyCounts() {
        counts_.assign(h_.keyCount, RecordCount{0, 0});
        hasCount_.assign(h_.keyCount, false);
        for (uint32_t k = 0; k < h_.keyCount; ++k) {
            uint8_t countKey[kCountKeyLength];
            WriteCountKey(countKey, t_.id, static_cast<uint8_t>(k));
            const Entry* c = FindKey(f_, countKey, kCountKeyLength);
            // A missing or unreadable count leaves hasCount_ false. KeyEntries then reports it,
            // and Records applies no buildFrom limit for that key.
            if (c != nullptr && ReadCountPayload(c->payload(), c->payloadLength(), &counts_[k])) hasCount_[k] = true;
        }
    }

    // Every record: its image, and its entry in every maintained key.
    uint64_t Records() {
        uint64_t n = 0;
        ForEachWithPrefix(f_, Prefix(t_.id, kKindData), [&](const std::vector<uint8_t>& key,
                                                            const std::vector<uint8_t>& payload) {
            // Counted before its form is tested, so a malformed record entry still agrees with the
            // table's count and does not cause a second fault there.
            ++n;
            if (key.size() != kDataKeyLength) {
                Fault("a record entry with a key of " + std::to_string(key.size()) + " bytes");
                return;
            }
            // The record number follows the five prefix bytes, high byte first: 0 0 0 0x10 is
            // record 16.
            const uint32_t number = IdNumber(key.data() + 5);
            // Ids come from the header's counter: one above it was never handed out.
            if (number > IdNumber(f_->header.lastId))
                Fault("record " + std::to_string(number) + " lies above the file's last id " +
                      std::to_string(IdNumber(f_->header.lastId)));
            // The key encoding reads fields at fixed places in the image, so a record of another
            // length is reported and its keys are not tried.
            if (payload.size() != h_.recordLength) {
                Fault("record " + std::to_string(number) + " is " + std::to_string(payload.size()) +
                      " bytes, the table's records " + std::to_string(h_.recordLength));
                return;
            }
            if (h_.recordLength > 0) std::memcpy(h_.record, payload.data(), h_.recordLength);
            for (uint32_t k = 0; k < h_.keyCount; ++k) {
                const KeyInfo& keyInfo = h_.keys[k];
                // A blank key value has no entry by rule, so none is looked for. KeyEntries tests
                // the opposite case, an entry that is there although the value is blank.
                if (!Maintained(keyInfo) || IsBlankKey(keyInfo, h_.record)) continue;
                // With a nonzero buildFrom only records below it must have an entry. At 17, record
                // 16 is checked and record 17 is passed over; zero sets no limit.
                if (hasCount_[k] && counts_[k].buildFrom != 0 && number >= counts_[k].buildFrom) continue;
                // One buffer takes the key bytes followed by the payload; the find below uses only
                // the key part.
                std::vector<uint8_t> expected(KeyEntryKeyLength(keyInfo) + KeyEntryPayloadLength(keyInfo));
                WriteKeyEntry(expected.data(), keyInfo, t_.id, h_.record, key.data() + 5);
                const Entry* e = FindKey(f_, expected.data(), KeyEntryKeyLength(keyInfo));
                // With duplicates the record number is part of the key, so finding the entry is
                // enough. A unique key has the number in its payload, and the entry found may
                // belong to another record of equal value, so the payload is compared too.
                if (e == nullptr) {
                    Fault(KeyName(keyInfo) + "record " + std::to_string(number) + " has no entry");
                } else if (!(keyInfo.flags & kKeyDuplicates) &&
                           (e->payloadLength() != 4 || std::memcmp(e->payload(), key.data() + 5, 4) != 0)) {
                    Fault(KeyName(keyInfo) + "record " + std::to_string(number) +
                          " has no entry (the entry of its value names another record)");
                }
            }
        });
        return n;
    }

    // Every entry of one key: its form, its record and its value.
    void KeyEntries(const KeyInfo& key) {
        const uint32_t valueLength = KeyValueLength(key);
        const bool duplicates = (key.flags & kKeyDuplicates) != 0;
        const uint32_t keyLength = KeyEntryKeyLength(key);
        const uint32_t payloadLength = KeyEntryPayloadLength(key);
        // The extra byte keeps the buffer from being empty when the value length is zero.
        std::vector<uint8_t> value(valueLength + 1);
        uint64_t entries = 0;
        ForEachWithPrefix(f_, Prefix(t_.id, static_cast<uint8_t>(key.keyNumber)),
                          [&](const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& payload) {
            ++entries;
            // The fixed offsets used below stay in range only for entries of exactly these
            // lengths. A malformed one has already been counted, so it still weighs in the
            // comparison with the key's count.
            if (bytes.size() != keyLength || payload.size() != payloadLength) {
                Fault(KeyName(key) + "an entry of " + std::to_string(bytes.size()) + "+" +
                      std::to_string(payload.size()) + " bytes, where the key's are " + std::to_string(keyLength) +
                      "+" + std::to_string(payloadLength));
                return;
            }
            // A duplicates key ends in the four bytes of the record number; a unique key's payload
            // is the number itself.
            const uint8_t* recordId = duplicates ? bytes.data() + keyLength - 4 : payload.data();
            const uint32_t number = IdNumber(recordId);
            // Besides testing that the record exists, this fills h_.record, from which the value
            // is encoded next.
            if (!LoadRecord(number)) {
                Fault(KeyName(key) + "an entry names record " + std::to_string(number) + ", which does not exist");
                return;
            }
            EncodeKeyValue(key, value.data(), h_.record);
            // The stored value starts after the five prefix bytes. If record 16's title is "alpha"
            // and its entry holds "zulu", the encodings differ and this is reported; the blank
            // test is reached only when the values agree.
            if (valueLength > 0 && std::memcmp(value.data(), bytes.data() + 5, valueLength) != 0)
                Fault(KeyName(key) + "the entry naming record " + std::to_string(number) +
                      " does not hold that record's key value");
            else if (IsBlankKey(key, h_.record))
                Fault(KeyName(key) + "holds record " + std::to_string(number) + ", whose value it leaves out");
        });
        // This number selects the slot ReadKeyCounts filled by position, so the two must agree;
        // CheckStoredTable sets them alike.
        const uint32_t k = key.keyNumber;
        if (!hasCount_[k]) Fault(KeyName(key) + "no count entry");
        else if (counts_[k].entries != entries)
            Fault(KeyName(key) + "its count says " + std::to_string(counts_[k].entries) + " entries, the file holds " +
                  std::to_string(entries));
    }

    // Relies on key order: the chunks of a record arrive together, by memo and then by chunk, so a
    // few variables kept between visits are enough to notice a gap.
    void MemoChunks() {
        bool inRecord = false;
        uint32_t record = 0;
        int memo = -1;
        uint32_t nextChunk = 0;
        bool recordExists = false;
        ForEachWithPrefix(f_, Prefix(t_.id, kKindMemo), [&](const std::vector<uint8_t>& key,
                                                            const std::vector<uint8_t>&) {
            if (key.size() != kMemoKeyLength) {
                Fault("a memo chunk entry with a key of " + std::to_string(key.size()) + " bytes");
                return;
            }
            const uint32_t number = IdNumber(key.data() + 5);
            const uint8_t m = key[9];
            // Two bytes, high byte first, so byte order in the tree is also numeric order: 1 and 2
            // make chunk 258.
            const uint32_t chunk = uint32_t{key[10]} << 8 | key[11];
            // inRecord is needed for the first entry, since record starts at 0 and a chunk of
            // record 0 would otherwise seem to continue it. The record is looked up once here, so
            // a missing one is reported once and not for each chunk.
            if (!inRecord || number != record) {
                inRecord = true;
                record = number;
                // No memo byte equals -1, so a new record's first chunk always enters the memo
                // change below and starts again at chunk 0.
                memo = -1;
                uint8_t dataKey[kDataKeyLength];
                WriteDataKey(dataKey, t_.id, key.data() + 5);
                recordExists = FindKey(f_, dataKey, kDataKeyLength) != nullptr;
                if (!recordExists)
                    Fault("memo chunks of record " + std::to_string(number) + ", which does not exist");
            }
            if (m != memo) {
                // Memos are numbered from 0 in the key and from 1 in messages: with one memo
                // declared, byte 1 is reported as memo 2.
                if (recordExists && m >= h_.memoCount)
                    Fault("record " + std::to_string(number) + " has chunks of memo " + std::to_string(m + 1) +
                          ", the table declares " + std::to_string(h_.memoCount));
                memo = m;
                nextChunk = 0;
            }
            if (chunk != nextChunk && recordExists)
                Fault("record " + std::to_string(number) + ", memo " + std::to_string(m + 1) + ": chunk " +
                      std::to_string(chunk) + " where chunk " + std::to_string(nextChunk) + " was due");
            // Continues from the chunk found, not the one due, so each gap is reported once:
            // chunks 0, 2, 3 give a fault at 2 and none at 3.
            nextChunk = chunk + 1;
        });
    }

    DataFile* f_;
    const StoredTable& t_;
    // Its record buffer is overwritten by Records and LoadRecord.
    TableHandle& h_;
    std::vector<std::string>& faults_;
    std::string where_;
    std::vector<RecordCount> counts_;
    // Tells a count entry that says zero from one that is absent, as counts_ holds zeros for both.
    std::vector<bool> hasCount_;
};

}  // namespace

// Adds the table's faults to the list. Each early return is a fault that leaves nothing to go on
// with: without an id no entry key can be formed, and without a usable definition no key value can
// be encoded.
void CheckStoredTable(DataFile* f, const StoredTable& t, std::vector<std::string>& faults) {
    const std::string where = "table " + t.name + ": ";
    if (!t.hasId) {
        faults.push_back(where + "its name entry carries no table id");
        return;
    }
    TableSchema schema;
    std::string error;
    if (!SchemaFromDefinition(t.definition.data(), static_cast<uint32_t>(t.definition.size()), schema, error)) {
        faults.push_back(where + error);
        return;
    }
    // The driver's handle of the stored definition gives the key encoding
    // the driver writes with; the declaration discards it when it goes.
    OwnedDeclaration declaration(schema, "check", "", false);
    if (const int32_t code = BuildHandle(declaration.get()); code != 0) {
        faults.push_back(where + "its stored definition cannot be declared (error " + std::to_string(code) + ")");
        return;
    }
    TableHandle* h = HandleOf(declaration.get());
    for (uint32_t k = 0; k < h->keyCount; ++k) {
        // The checker uses keyNumber both as the fifth byte of the key's entries and as the index
        // of its count, so it must be the key's position.
        h->keys[k].keyNumber = k;
        h->keys[k].keyFile = f;
    }
    TableChecker(f, t, *h, faults).Run();
}

// Returns kExitCannotStart with only error set, when there was nothing to check. In other cases
// the findings go into check, and the status depends on whether any fault was listed.
int CheckDataFile(const std::string& path, const std::string& password, DataFileCheck& check,
                  std::string& error) {
    std::vector<std::string>& faults = check.faults;
    IntegrityReport& report = check.report;
    ReadOnlyDataFile file;
    const int status = file.Open(path, password, error);
    if (status == kExitCannotStart) return status;
    if (status == kExitFailed) {
        // A header the engine will not open: the checker says what is wrong
        // with it from the raw bytes.
        const std::string lead = path + ": ";
        // Open begins some messages with the path. It is cut off here, so "lib.zvl: the header is
        // damaged" is listed as "the header is damaged"; a message without it is kept whole.
        faults.push_back(error.compare(0, lead.size(), lead) == 0 ? error.substr(lead.size()) : error);
        report = CheckDataFileAt(path.c_str(), password.empty() ? nullptr : password.c_str());
        for (const std::string& p : report.problems) faults.push_back(p);
    } else if (file.empty()) {
        // With no header there are no pages or tables to check, so the fault list stays empty and
        // the result is kExitOk.
        check.empty = true;
    } else {
        report = CheckIntegrity(file.file());
        // A copy: table faults are added to the list only, and the report keeps just the integrity
        // checker's own problems.
        faults = report.problems;
        // The table-level checks read the tree the checker found sound; a
        // page the engine still cannot read is one more fault, not the end
        // of the tool.
        std::string fault;
        // The tables are walked only when the tree had no problems. Faults listed before the
        // engine gives up on a page stay, and the failure is added after them.
        if (report.ok() &&
            !RunGuarded(
                [&] {
                    for (const StoredTable& t : ReadStoredTables(file.file())) CheckStoredTable(file.file(), t, faults);
                },
                fault)) {
            faults.push_back("the tree cannot be read: " + fault);
        }
    }
    return faults.empty() ? kExitOk : kExitFailed;
}

}  // namespace zvl::tool
