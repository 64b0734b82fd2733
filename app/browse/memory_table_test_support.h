// A catalogue table kept in memory behind a driver entry, for the browse
// tests: while it lives, the table's declaration calls it instead of the
// data-file driver. Records keep their record numbers (1-based, in the
// order added); keys order by the key field (text case-folded, longs
// numerically), then by record number, as the real keys do. Position tokens
// carry the record number and the key image, so a token still finds its
// place after its record was deleted. It counts reads and can fail the Nth
// read with an error other than end of data.
//
// Contract
//   Job:     a catalogue table in memory behind a driver entry, for browse
//            tests
//   Owns:    the records while it lives; the declaration is restored when it
//            goes
//   Threads: the test's own thread and the procedure threads it starts (under
//            the runtime lock)
//   Codes:   the ZARVELIN error codes a real table would give for the same
//            calls
#ifndef SARNOVAX_MEMORY_TABLE_TEST_SUPPORT_H
#define SARNOVAX_MEMORY_TABLE_TEST_SUPPORT_H

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue_tables.h"
#include "tsrun_file_statements.h"
#include "tsrun_text.h"

namespace sarnovax::testing {

class MemoryTable {
public:
    explicit MemoryTable(TableId id) : table_(Table(id)) {
        saved_ = table_.declaration->driverEntry;
        table_.declaration->driverEntry = reinterpret_cast<void*>(&Entry);
        Instances()[table_.declaration] = this;
    }
    ~MemoryTable() {
        Instances().erase(table_.declaration);
        table_.declaration->driverEntry = saved_;
    }
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    // Adds the record buffer's contents; returns its record number.
    int AddBuffer() {
        records_.emplace_back(std::string(static_cast<const char*>(table_.record), table_.recordLength));
        current_ = static_cast<int>(records_.size());
        return current_;
    }
    void Remove(int number) { records_[static_cast<size_t>(number - 1)].reset(); }
    // Rewrites a record from the record buffer.
    void PutBuffer(int number) {
        records_[static_cast<size_t>(number - 1)] =
            std::string(static_cast<const char*>(table_.record), table_.recordLength);
        current_ = number;
    }
    int Count() const {
        return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                              [](const auto& r) { return r.has_value(); }));
    }
    const std::string& Record(int number) const { return *records_[static_cast<size_t>(number - 1)]; }
    int Current() const { return current_; }

    int reads = 0;                       // NEXT and PREVIOUS that returned a record or 33
    int failRead = 0;                    // the failRead-th read from now fails with 90
    std::vector<int32_t> operations;
    std::vector<std::string> sent;       // SEND texts
    int opens = 0, closes = 0;

private:
    // A place in an order: key image and record number.
    struct Place {
        std::string key;
        int number = 0;
        bool operator<(const Place& o) const { return key != o.key ? key < o.key : number < o.number; }
        bool operator==(const Place& o) const { return key == o.key && number == o.number; }
    };

    static std::map<void*, MemoryTable*>& Instances() {
        static std::map<void*, MemoryTable*> instances;
        return instances;
    }

    std::string KeyImage(ZvlKeyBlock* key, const char* record) const {
        if (key == nullptr) return {};
        std::string image;
        for (int c = 0; c < key->componentCount; ++c) {
            const FieldLayout& f = table_.fields[static_cast<size_t>(key->components[c] - 1)];
            std::string bytes(record + f.offset, f.size);
            if (f.type == ZVL_TYPE_STRING) {
                Tes_isflower(bytes.data(), static_cast<uint32_t>(bytes.size()));
            } else if (f.type == ZVL_TYPE_LONG) {
                int32_t v;
                std::memcpy(&v, bytes.data(), 4);
                uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
                bytes = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                         static_cast<char>(u >> 8), static_cast<char>(u)};
            }
            image += bytes;
        }
        return image;
    }

    std::vector<Place> Order() const {
        std::vector<Place> places;
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i]) places.push_back({KeyImage(key_, records_[i]->data()), static_cast<int>(i) + 1});
        std::sort(places.begin(), places.end());
        return places;
    }

    std::string TokenOf(int number) const {
        std::string token(4, '\0');
        for (int i = 0; i < 4; ++i) token[static_cast<size_t>(i)] = static_cast<char>(number >> (24 - 8 * i));
        if (key_ != nullptr && number > 0) token += KeyImage(key_, records_[static_cast<size_t>(number - 1)]->data());
        return token;
    }

    // Tokens come back blank padded to 512; the key image length is fixed.
    Place PlaceOf(const std::string& token) const {
        Place p;
        for (int i = 0; i < 4 && i < static_cast<int>(token.size()); ++i)
            p.number = (p.number << 8) | static_cast<unsigned char>(token[static_cast<size_t>(i)]);
        if (key_ != nullptr) p.key = token.substr(4, KeyImageLength());
        return p;
    }
    size_t KeyImageLength() const {
        size_t n = 0;
        for (int c = 0; c < key_->componentCount; ++c) {
            const FieldLayout& f = table_.fields[static_cast<size_t>(key_->components[c] - 1)];
            n += f.type == ZVL_TYPE_LONG ? 4 : f.size;
        }
        return n;
    }

    static std::string Take() {
        TesTemp temp;
        Tes_PopTemp(&temp);
        std::string s(temp.address == nullptr ? "" : temp.address, temp.length);
        Tes_freestr(&temp);
        return s;
    }

    int32_t Read(bool forward) {
        if (failRead > 0 && --failRead == 0) return 90;
        ++reads;
        const std::vector<Place> order = Order();
        const Place* found = nullptr;
        if (forward) {
            for (const Place& p : order)
                if (!anchor_ || *anchor_ < p || (nextInclusive_ && *anchor_ == p)) { found = &p; break; }
        } else {
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                if (!anchor_ || *it < *anchor_ || (prevInclusive_ && *anchor_ == *it)) { found = &*it; break; }
        }
        if (found == nullptr) return 33;
        std::memcpy(table_.record, records_[static_cast<size_t>(found->number - 1)]->data(), table_.recordLength);
        anchor_ = *found;
        nextInclusive_ = prevInclusive_ = false;
        current_ = found->number;
        return 0;
    }

    void Start(ZvlKeyBlock* key, std::optional<Place> anchor, bool nextInclusive, bool prevInclusive) {
        key_ = key;
        anchor_ = anchor;
        nextInclusive_ = nextInclusive;
        prevInclusive_ = prevInclusive;
    }

    intptr_t Handle(int32_t op, intptr_t* args) {
        operations.push_back(op);
        int32_t error = 0;
        auto* key = reinterpret_cast<ZvlKeyBlock*>(args[0]);
        switch (op) {
            case 41: Start(nullptr, std::nullopt, false, false); break;             // SETFILE
            case 44: Start(key, std::nullopt, false, false); break;                 // SETKEY
            case 45:                                                                // SETKEYVALUE
                key_ = key;
                Start(key, Place{KeyImage(key, static_cast<const char*>(table_.record)), 0}, true, false);
                break;
            case 24: error = Read(true); break;                                     // NEXT
            case 31: error = Read(false); break;                                    // PREVIOUS
            case 61:                                                                // POSITION
            case 62: {                                                              // KEYPOSITION
                ZvlKeyBlock* saved = key_;
                key_ = op == 62 ? key : nullptr;
                if (current_ == 0 || !records_[static_cast<size_t>(current_ - 1)]) {
                    error = 33;
                    Tes_PushString("", 0);
                } else {
                    std::string t = TokenOf(current_);
                    Tes_PushString(t.data(), static_cast<uint32_t>(t.size()));
                }
                key_ = saved;
                break;
            }
            case 63:                                                                // RESETFILE
            case 64: {                                                              // RESETKEY
                const std::string token = Take();
                key_ = op == 64 ? key : nullptr;
                Start(key_, PlaceOf(token), true, true);
                break;
            }
            case 66:                                                                // REGETFILE
            case 67: {                                                              // REGETKEY
                ZvlKeyBlock* saved = key_;
                key_ = op == 67 ? key : nullptr;
                Place p = PlaceOf(Take());
                key_ = saved;
                if (p.number < 1 || p.number > static_cast<int>(records_.size()) ||
                    !records_[static_cast<size_t>(p.number - 1)]) {
                    error = 35;
                } else {
                    std::memcpy(table_.record, records_[static_cast<size_t>(p.number - 1)]->data(),
                                table_.recordLength);
                    current_ = p.number;
                }
                break;
            }
            case 16:                                                                // GET by number
                if (args[0] < 1 || args[0] > static_cast<intptr_t>(records_.size()) ||
                    !records_[static_cast<size_t>(args[0] - 1)]) {
                    current_ = 0;
                    error = 35;
                }
                break;
            case 25: ++opens; break;                                                // OPEN
            case 7: ++closes; break;                                                // CLOSE
            case 58: break;                                                         // WATCH
            case 60: {                                                              // SEND
                sent.push_back(Take());
                const char reply[] = "not recognised";
                Tes_PushString(reply, sizeof reply - 1);
                break;
            }
            default: error = 80;
        }
        if (error != 0) {
            Tes_seterror(error);
            Tes_FileError = table_.declaration;
        } else {
            Tes_clearerror();
        }
        return 0;
    }

    static intptr_t Entry(int32_t op, void* declaration, intptr_t* args) {
        auto it = Instances().find(declaration);
        if (it == Instances().end()) {
            Tes_seterror(80);
            return 0;
        }
        return it->second->Handle(op, args);
    }

    const CatalogueTable& table_;
    void* saved_ = nullptr;
    std::vector<std::optional<std::string>> records_;
    ZvlKeyBlock* key_ = nullptr;
    std::optional<Place> anchor_;
    bool nextInclusive_ = false;
    bool prevInclusive_ = false;
    int current_ = 0;
};

}  // namespace sarnovax::testing

#endif
