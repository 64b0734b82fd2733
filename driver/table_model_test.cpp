// A model-based test of records, keys and memos through ZARVELIN: random
// ADD, APPEND, PUT and DELETE on a table with four kinds of key and two
// memos, each step checked against an in-memory model of the records and
// of the entries each key holds.
//
// The model keeps, per key, the entries the driver is expected to hold
// (value, record number) rather than deriving them from the records: an
// APPEND leaves its record out of every key until a rebuild, and a later
// change of such a record adds entries only for the keys whose value changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include "entry_layout.h"
#include "table_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// Layout: TITLE 0/20 (unique, case-insensitive), GROUP 20/10 (duplicates),
// TAG 30/8 (unique, blank records left out), AMOUNT 38/4 (descending,
// duplicates); memos NOTES (text, 600) and PICTURE (binary).
constexpr uint32_t kRecordLength = 42;
constexpr uint32_t kNotesSize = 600;

void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "M:TITLE", 20).Text(20, "M:GROUP", 10).Text(30, "M:TAG", 8).Scalar(38, "M:AMOUNT", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, kRecordLength);
    f.table().AddKey("M:KEYTITLE", ZVL_KEY_NOCASE, {1});
    f.table().AddKey("M:KEYGROUP", ZVL_KEY_DUPLICATES, {2});
    f.table().AddKey("M:KEYTAG", ZVL_KEY_EXCLUDE_BLANK, {3});
    f.table().AddKey("M:KEYAMOUNT", ZVL_KEY_DUPLICATES, {-4});
    f.table().AddMemo("M:NOTES", 0, kNotesSize);
    f.table().AddMemo("M:PICTURE", ZVL_MEMO_BINARY, 1);
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

struct Rec {
    std::string title, group, tag;
    int32_t amount = 0;
    std::string notes;
    std::string picture;
};

constexpr bool kUnique[4] = {true, false, true, false};

std::string Pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value a record has in key k as a string that sorts like the key
// bytes; empty when the record is left out of the key.
std::string KeyValue(const Rec& r, int k) {
    switch (k) {
        case 0: return Lower(Pad(r.title, 20));
        case 1: return Pad(r.group, 10);
        case 2: return r.tag.empty() ? std::string() : Pad(r.tag, 8);
        default: {
            char b[16];
            std::snprintf(b, sizeof b, "%05d", 1000 - r.amount);
            return b;
        }
    }
}

struct Model {
    std::map<uint32_t, Rec> records;
    // Entries of each key: (value, record number). A unique key never
    // holds two entries with one value.
    std::set<std::pair<std::string, uint32_t>> keys[4];
    uint32_t buildFrom[4] = {0, 0, 0, 0};

    bool HasValue(int k, const std::string& v) const {
        auto it = keys[k].lower_bound({v, 0});
        return it != keys[k].end() && it->first == v;
    }
    // What a change does to the keys; false, and the keys as before, when a
    // unique key already holds the new value.
    bool Maintain(const Rec* next, const Rec* old, uint32_t number, bool deferred) {
        std::set<std::pair<std::string, uint32_t>> before[4];
        for (int k = 0; k < 4; ++k) before[k] = keys[k];
        for (int k = 0; k < 4; ++k) {
            if (deferred && buildFrom[k] != 0 && buildFrom[k] <= number) continue;
            const std::string nv = next ? KeyValue(*next, k) : "";
            const std::string ov = old ? KeyValue(*old, k) : "";
            if (!nv.empty() && !ov.empty() && nv == ov) continue;
            if (deferred) {
                if (buildFrom[k] == 0 || number < buildFrom[k]) buildFrom[k] = number;
                continue;
            }
            if (!nv.empty()) {
                if (kUnique[k] && HasValue(k, nv)) {
                    for (int j = 0; j < 4; ++j) keys[j] = before[j];
                    return false;
                }
                keys[k].insert({nv, number});
            }
            if (!ov.empty()) {
                // A unique key's entry of that value may be another record's
                // (this one was added by APPEND and has none).
                auto it = keys[k].lower_bound({ov, 0});
                if (kUnique[k]) {
                    if (it != keys[k].end() && it->first == ov && it->second == number) keys[k].erase(it);
                } else {
                    keys[k].erase({ov, number});
                }
            }
        }
        return true;
    }
    // A key entry whose record is gone is passed over by a walk.
    std::vector<uint32_t> Order(int k) const {
        std::vector<uint32_t> out;
        for (auto& e : keys[k]) {
            if (records.count(e.second)) out.push_back(e.second);
        }
        return out;
    }
};

class ModelRun {
public:
    explicit ModelRun(const std::string& name) : f(name) {
        Declare(f);
        EXPECT_EQ(f.Run(ZVL_OP_CREATE), 0);
        EXPECT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    }

    Rec RandomRec() {
        static const char* words[] = {"amos", "hosea", "joel", "micah", "nahum", "ruth", "esther", "job",
                                      "psalms", "isaiah", "daniel", "jonah", "mark", "luke", "john",
                                      "acts", "romans", "titus", "jude", "james", "peter", "hebrews",
                                      "genesis", "exodus", "numbers"};
        Rec r;
        r.title = words[rng() % 25];
        if (rng() % 3 == 0) r.title += std::to_string(rng() % 4);
        for (char& c : r.title) if (rng() % 4 == 0) c = static_cast<char>(std::toupper(c));
        r.group = std::string("grp") + static_cast<char>('a' + rng() % 5);
        if (rng() % 2) r.tag = "t" + std::to_string(rng() % 40);
        r.amount = static_cast<int32_t>(rng() % 101) - 50;
        const size_t notes = rng() % 3 == 0 ? 0 : rng() % kNotesSize;
        for (size_t i = 0; i < notes; ++i) r.notes += static_cast<char>(rng() % 8 == 0 ? ' ' : 'a' + rng() % 26);
        while (!r.notes.empty() && r.notes.back() == ' ') r.notes.pop_back();
        const size_t picture = rng() % 3 == 0 ? 0 : rng() % 700;
        for (size_t i = 0; i < picture; ++i) r.picture += static_cast<char>(rng() % 256);
        return r;
    }

    void Store(const Rec& r) {
        f.SetText(0, 20, r.title);
        f.SetText(20, 10, r.group);
        f.SetText(30, 8, r.tag);
        f.SetLong(38, r.amount);
        std::memset(f.MemoBuffer(0), ' ', kNotesSize);
        std::memcpy(f.MemoBuffer(0), r.notes.data(), r.notes.size());
        if (r.picture.empty()) {
            ASSERT_EQ(SetProperty("0", "31894"), 0);
        } else {
            ASSERT_EQ(SetProperty(std::to_string(r.picture.size()), "31929"), 0);
            Tes_PushString(r.picture.data(), static_cast<uint32_t>(r.picture.size()));
            ASSERT_EQ(f.Run(ZVL_OP_BLOBSET, 2, 0, static_cast<intptr_t>(r.picture.size()) - 1), 0);
        }
    }
    int32_t SetProperty(const std::string& value, const std::string& property) {
        Tes_PushString(property.data(), static_cast<uint32_t>(property.size()));
        Tes_PushString(value.data(), static_cast<uint32_t>(value.size()));
        return f.Run(ZVL_OP_BLOBSETPROPERTY, 2);
    }

    // The record in the buffer and memos equals the model's record.
    void ExpectBuffer(uint32_t number) {
        const Rec& r = model.records.at(number);
        EXPECT_EQ(f.Text(0, 20), r.title) << number;
        EXPECT_EQ(f.Text(20, 10), r.group) << number;
        EXPECT_EQ(f.Text(30, 8), r.tag) << number;
        EXPECT_EQ(f.Long(38), r.amount) << number;
        EXPECT_EQ(std::string(f.MemoBuffer(0), kNotesSize), Pad(r.notes, kNotesSize)) << number;
        f.Run(ZVL_OP_BLOBSIZE, 2);
        ASSERT_EQ(f.result(), static_cast<intptr_t>(r.picture.size())) << number;
        f.Run(ZVL_OP_BLOBGET, 2, 0, 999);
        EXPECT_EQ(File::PopResult(), r.picture) << number;
    }

    uint32_t Pointer() {
        f.Run(ZVL_OP_POINTER);
        return static_cast<uint32_t>(f.result());
    }

    uint32_t AnyRecord() {
        auto it = model.records.begin();
        std::advance(it, rng() % model.records.size());
        return it->first;
    }

    void Add(bool append) {
        const Rec r = RandomRec();
        Store(r);
        const int32_t error = f.Run(append ? ZVL_OP_APPEND : ZVL_OP_ADD);
        const uint32_t number = ++lastNumber;  // a refused ADD still used its number
        log.push_back(std::string(append ? "append " : "add ") + std::to_string(number) + " '" + r.title + "' tag '" + r.tag + "' = " + std::to_string(error));
        if (error == 0) {
            ASSERT_EQ(IdNumber(f.table().handle()->currentId), number);
            ASSERT_TRUE(model.Maintain(&r, nullptr, number, append));
            model.records[number] = r;
        } else {
            ASSERT_EQ(error, 40);
            ASSERT_FALSE(model.Maintain(&r, nullptr, number, append));
        }
    }

    void Put() {
        const uint32_t number = AnyRecord();
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, number), 0);
        ExpectBuffer(number);
        Rec r = model.records[number];
        Rec changed = RandomRec();
        switch (rng() % 5) {
            case 0: r.title = changed.title; break;
            case 1: r.tag = changed.tag; r.group = changed.group; break;
            case 2: r.amount = changed.amount; r.notes = changed.notes; break;
            case 3: r.picture = changed.picture; break;  // memo only: the record is not rewritten
            default: r = changed; break;
        }
        Store(r);
        const int32_t error = f.Run(ZVL_OP_PUT);
        const Rec old = model.records[number];
        log.push_back("put " + std::to_string(number) + " '" + old.title + "' -> '" + r.title + "' tag '" + old.tag + "'->'" + r.tag + "' = " + std::to_string(error));
        if (error == 0) {
            ASSERT_TRUE(model.Maintain(&r, &old, number, false));
            model.records[number] = r;
        } else {
            ASSERT_EQ(error, 40);
            ASSERT_FALSE(model.Maintain(&r, &old, number, false));
        }
    }

    void Delete() {
        const uint32_t number = AnyRecord();
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, number), 0);
        ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
        const Rec old = model.records[number];
        log.push_back("delete " + std::to_string(number) + " '" + old.title + "'");
        model.Maintain(nullptr, &old, number, false);
        model.records.erase(number);
        EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, number), 35);
    }

    std::vector<uint32_t> Walk(int key, bool backward) {
        std::vector<uint32_t> out;
        if (key < 0) {
            EXPECT_EQ(f.Run(ZVL_OP_SETFILE), 0);
        } else {
            EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(static_cast<size_t>(key))), 0);
        }
        const int32_t step = backward ? ZVL_OP_PREVIOUS : ZVL_OP_NEXT;
        int32_t error;
        while ((error = f.Run(step)) == 0) out.push_back(Pointer());
        EXPECT_EQ(error, 33);
        if (backward) std::reverse(out.begin(), out.end());
        return out;
    }

    void CheckCounts() {
        f.Run(ZVL_OP_RECORDS);
        ASSERT_EQ(f.result(), static_cast<intptr_t>(model.records.size()));
        for (int k = 0; k < 4; ++k) {
            f.Run(ZVL_OP_KEYRECORDS, f.Key(static_cast<size_t>(k)));
            ASSERT_EQ(f.result(), static_cast<intptr_t>(model.keys[k].size())) << "key " << k;
        }
    }

    void CheckKey(int k) {
        const auto expected = model.Order(k);
        EXPECT_EQ(Walk(k, false), expected) << "key " << k;
        if (::testing::Test::HasFailure()) {
            // The operations that led here, for the report.
            const size_t from = log.size() > 40 ? log.size() - 40 : 0;
            for (size_t i = from; i < log.size(); ++i) std::fprintf(stderr, "%s\n", log[i].c_str());
        }
        EXPECT_EQ(Walk(k, true), expected) << "key " << k << " backwards";
    }

    void CheckRecordOrder() {
        std::vector<uint32_t> expected;
        for (auto& r : model.records) expected.push_back(r.first);
        EXPECT_EQ(Walk(-1, false), expected);
    }

    // GETBYKEY finds each sampled record by a unique key's value; REGETFILE
    // and REGETKEY find it again by its position strings.
    void CheckDirectReads() {
        if (model.records.empty()) return;
        const uint32_t number = AnyRecord();
        const Rec& r = model.records[number];
        for (int k : {0, 2}) {
            const std::string v = KeyValue(r, k);
            auto it = model.keys[k].lower_bound({v, 0});
            if (v.empty() || it == model.keys[k].end() || it->first != v) continue;
            Store(r);
            f.SetText(0, 20, Lower(r.title));  // the key ignores case
            ASSERT_EQ(f.Run(ZVL_OP_GETBYKEY, f.Key(static_cast<size_t>(k))), 0);
            EXPECT_EQ(Pointer(), it->second);
        }
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, number), 0);
        ASSERT_EQ(f.Run(ZVL_OP_POSITION), 0);
        const std::string position = File::PopResult();
        ASSERT_EQ(f.Run(ZVL_OP_KEYPOSITION, f.Key(1)), 0);
        const std::string keyPosition = File::PopResult();
        ASSERT_EQ(keyPosition.size(), 14u);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, AnyRecord()), 0);
        ASSERT_EQ(f.RunWithString(ZVL_OP_REGETFILE, position), 0);
        EXPECT_EQ(Pointer(), number);
        ExpectBuffer(number);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, AnyRecord()), 0);
        const bool inKey = model.keys[1].count({KeyValue(r, 1), number}) != 0;
        Tes_PushString(keyPosition.data(), static_cast<uint32_t>(keyPosition.size()));
        EXPECT_EQ(f.Run(ZVL_OP_REGETKEY, f.Key(1)), inKey ? 0 : 35);
        if (inKey) {
            EXPECT_EQ(Pointer(), number);
        }
        // Too short for the key: refused without reading past its end.
        EXPECT_EQ(f.RunWithString(ZVL_OP_REGETKEY, keyPosition.substr(0, 13), f.Key(1)), 35);
        EXPECT_EQ(f.RunWithString(ZVL_OP_REGETFILE, position.substr(0, 3)), 35);
        EXPECT_EQ(f.RunWithString(ZVL_OP_RESETFILE, position.substr(0, 3)), 35);
    }

    std::vector<std::string> log;
    File f;
    Model model;
    std::mt19937 rng{20261218};
    uint32_t lastNumber = 1;  // the table id took the first number
};

TEST(RecordModel, RandomChangesKeepRecordsKeysAndMemosInStep) {
    TempDir dir;
    ModelRun run(dir.File("MODEL"));
    constexpr int kSteps = 2500;
    for (int step = 0; step < kSteps; ++step) {
        const uint32_t choice = run.rng() % 100;
        const size_t n = run.model.records.size();
        if (n < 5 || (choice < 40 && n < 150)) {
            run.Add(false);
        } else if (choice < 44) {
            run.Add(true);
        } else if (choice < 75) {
            run.Put();
        } else {
            run.Delete();
        }
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) {
            FAIL() << "at step " << step;
        }
        run.CheckCounts();
        run.CheckKey(static_cast<int>(run.rng() % 4));
        if (step % 10 == 0) run.CheckRecordOrder();
        if (step % 7 == 0) run.CheckDirectReads();
        if (step % 250 == 0) {
            for (int k = 0; k < 4; ++k) run.CheckKey(k);
        }
        if (::testing::Test::HasFailure()) FAIL() << "after step " << step;
    }
    ASSERT_EQ(run.f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("MODEL.ZVL"));
}

}  // namespace
}  // namespace zvl
