// Several programs as real processes changing one shared table at the same
// time, each operation on its own as the catalogue's stations work: every
// station adds, changes and deletes records of its own, reads the records of
// all through the keys, holds other stations' records for a moment, groups
// changes in transactions it commits or rolls back, streams a few adds, and
// competes with the others for a small set of shared title values. A station
// checks what it reads as it goes (its own records must read back exactly as
// it left them; every key scan must be in order); at the end the table must
// hold exactly the records the stations say they left, every key must list
// them in order, and the file must pass the integrity check.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_file.h"
#include "memory_budget.h"
#include "stations_test_support.h"
#include "table_handle.h"

namespace zvl {
namespace {

using test::Channel;
using test::File;
using test::Station;
using test::TempDir;

// Layout: TITLE 0/20 (unique, case-insensitive), STATION 20/4, GROUP 24/4,
// VALUE 28/4; keys TITLE and (GROUP descending, TITLE) with duplicates; a
// text memo NOTE of 64 bytes.
constexpr uint32_t kRecordLength = 32, kNoteSize = 64;
constexpr int kStations = 4;
constexpr int kSharedTitles = 12;

// Operations per station; ZVL_STATION_OPS asks for a longer run.
int OperationsPerStation() {
    if (const char* v = std::getenv("ZVL_STATION_OPS"))
        if (int n = std::atoi(v); n > 0) return n;
    return 300;
}

void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "S:TITLE", 20).Scalar(20, "S:STATION", ZVL_TYPE_LONG).Scalar(24, "S:GROUP", ZVL_TYPE_LONG)
        .Scalar(28, "S:VALUE", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, kRecordLength);
    f.table().AddKey("S:KEYTITLE", ZVL_KEY_NOCASE, {1});
    f.table().AddKey("S:KEYGROUP", ZVL_KEY_DUPLICATES, {-3, 1});
    f.table().AddMemo("S:NOTE", 0, kNoteSize);
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

struct Rec {
    std::string title;
    int32_t station = 0, group = 0, value = 0;
    std::string Note() const { return "note of " + title + " = " + std::to_string(value); }
    bool operator==(const Rec&) const = default;
};

std::string Describe(uint32_t number, const Rec& r) {
    return std::to_string(number) + " '" + r.title + "' station " + std::to_string(r.station) + " group " +
           std::to_string(r.group) + " value " + std::to_string(r.value);
}

void Store(File& f, const Rec& r) {
    f.SetText(0, 20, r.title);
    f.SetLong(20, r.station);
    f.SetLong(24, r.group);
    f.SetLong(28, r.value);
    std::memset(f.MemoBuffer(0), ' ', kNoteSize);
    const std::string note = r.Note();
    std::memcpy(f.MemoBuffer(0), note.data(), std::min<size_t>(note.size(), kNoteSize));
}

Rec Load(File& f) {
    Rec r;
    r.title = f.Text(0, 20);
    r.station = f.Long(20);
    r.group = f.Long(24);
    r.value = f.Long(28);
    return r;
}

uint32_t Pointer(File& f) {
    f.Run(ZVL_OP_POINTER);
    return static_cast<uint32_t>(f.result());
}

// The order of the group key: group descending, then title.
bool GroupOrder(const Rec& a, const Rec& b) {
    if (a.group != b.group) return a.group > b.group;
    return a.title < b.title;
}

// One station's run. Its own records are changed only by itself, so its
// model of them is exact; everything else it may only see in order. The
// first broken expectation ends the station with status 1 and the reason in
// `<dir>/station<i>.failed`; the records it left go to `<dir>/station<i>.model`.
class Worker {
public:
    Worker(const std::string& dir, const std::string& path, int index)
        : dir_(dir), index_(index), rng_(static_cast<uint32_t>(1000 + index)), f_(path) {}

    int Run(const Channel& c) {
        Declare(f_);
        int32_t e = f_.RunWithString(ZVL_OP_SEND, "TCF=" + dir_ + "/zarvelin.tcf");
        File::PopResult();
        if (e == 0) e = f_.Run(ZVL_OP_OPEN, 0x42);
        c.Send(e);
        if (e != 0 || c.Receive() != 1) return 2;
        const int operations = OperationsPerStation();
        for (int i = 0; i < operations && failure_.empty(); ++i) Step();
        if (failure_.empty()) ScanAndCheck(0);
        if (failure_.empty()) ScanAndCheck(1);
        if (f_.Run(ZVL_OP_CLOSE) != 0 && failure_.empty()) failure_ = "CLOSE failed";
        if (!failure_.empty()) {
            std::ofstream(dir_ + "/station" + std::to_string(index_) + ".failed") << failure_ << "\n" << trail_;
            return 1;
        }
        std::ofstream out(dir_ + "/station" + std::to_string(index_) + ".model");
        for (const auto& [number, r] : model_)
            out << number << '\t' << r.title << '\t' << r.station << '\t' << r.group << '\t' << r.value << '\n';
        return 0;
    }

private:
    void Fail(const std::string& why) {
        if (failure_.empty()) failure_ = "station " + std::to_string(index_) + ": " + why;
    }
    void Note(const std::string& what) {
        trail_ += what + "\n";
        if (trail_.size() > 20000) trail_.erase(0, trail_.size() - 10000);
    }

    Rec NewRec(bool shared) {
        Rec r;
        r.title = shared ? "shared-" + std::to_string(rng_() % kSharedTitles)
                         : "s" + std::to_string(index_) + "-" + std::to_string(next_++);
        r.station = index_;
        r.group = static_cast<int32_t>(rng_() % 7);
        r.value = static_cast<int32_t>(rng_() % 100000);
        return r;
    }

    uint32_t AnyOwn() {
        auto it = model_.begin();
        std::advance(it, rng_() % model_.size());
        return it->first;
    }

    // The record in the buffer and its memo are what the model says.
    void ExpectOwn(uint32_t number, const std::map<uint32_t, Rec>& model) {
        const Rec& want = model.at(number);
        const Rec got = Load(f_);
        if (!(got == want)) Fail("record " + Describe(number, got) + " read, expected " + Describe(number, want));
        if (f_.MemoText(0, kNoteSize) != want.Note()) Fail("memo of " + std::to_string(number) + " is '" + f_.MemoText(0, kNoteSize) + "'");
    }

    // ADD into `into`; 40 is the answer for a title another record has.
    bool Add(std::map<uint32_t, Rec>& into, bool shared) {
        const Rec r = NewRec(shared);
        Store(f_, r);
        const int32_t e = f_.Run(ZVL_OP_ADD);
        Note("add '" + r.title + "' = " + std::to_string(e));
        if (e == 40 && shared) return true;
        if (e != 0) {
            Fail("ADD of '" + r.title + "' gave " + std::to_string(e));
            return false;
        }
        into[Pointer(f_)] = r;
        return true;
    }

    // Reads one of the own records, which nobody else deletes.
    bool ReadOwn(uint32_t number) {
        const int32_t e = f_.Run(ZVL_OP_GETBYPOINTER, number);
        if (e != 0) Fail("GETBYPOINTER of own " + std::to_string(number) + " gave " + std::to_string(e));
        return e == 0;
    }

    // PUT of one of the own records; 5 while another station holds it.
    // False when the change did not happen.
    bool Put(std::map<uint32_t, Rec>& into) {
        const uint32_t number = AnyOwn();
        if (!ReadOwn(number)) return false;
        ExpectOwn(number, into);
        Rec r = into.at(number);
        r.value = static_cast<int32_t>(rng_() % 100000);
        if (rng_() % 2) r.group = static_cast<int32_t>(rng_() % 7);
        if (rng_() % 4 == 0 && r.title.rfind("shared-", 0) != 0)
            r.title = "s" + std::to_string(index_) + "-" + std::to_string(next_++);
        Store(f_, r);
        const int32_t e = f_.Run(ZVL_OP_PUT);
        Note("put " + Describe(number, r) + " = " + std::to_string(e));
        if (e == ZVL_ERR_ACCESS_DENIED) return false;
        if (e != 0) {
            Fail("PUT of " + std::to_string(number) + " gave " + std::to_string(e));
            return false;
        }
        into[number] = r;
        return true;
    }

    // DELETE of one of the own records; 33 while another station holds it.
    bool Delete(std::map<uint32_t, Rec>& into) {
        const uint32_t number = AnyOwn();
        if (!ReadOwn(number)) return false;
        const int32_t e = f_.Run(ZVL_OP_DELETE);
        Note("delete " + std::to_string(number) + " = " + std::to_string(e));
        if (e == 33) return false;
        if (e != 0) {
            Fail("DELETE of " + std::to_string(number) + " gave " + std::to_string(e));
            return false;
        }
        into.erase(number);
        return true;
    }

    // Holds some record (any station's, or none) for a moment.
    void HoldOne() {
        const uint32_t number = 1 + static_cast<uint32_t>(rng_() % (4 * static_cast<uint32_t>(next_) + 40));
        f_.Run(ZVL_OP_HOLDWAIT, 1);
        const int32_t e = f_.Run(ZVL_OP_GETBYPOINTER, number);
        Note("hold " + std::to_string(number) + " = " + std::to_string(e));
        if (e != 0 && e != ZVL_ERR_RECORD_NOT_FOUND && e != ZVL_ERR_RECORD_HELD)
            Fail("held read of " + std::to_string(number) + " gave " + std::to_string(e));
        if (e == 0 && model_.count(number) != 0) ExpectOwn(number, model_);
        f_.Run(ZVL_OP_RELEASE);
    }

    // Some changes in one transaction, committed or rolled back; the model
    // takes them only when COMMIT succeeded.
    void Transaction() {
        std::map<uint32_t, Rec> changed = model_;
        if (int32_t e = f_.Run(ZVL_OP_LOGOUT); e != 0) return Fail("LOGOUT gave " + std::to_string(e));
        bool ok = true;
        const int steps = 1 + static_cast<int>(rng_() % 3);
        for (int s = 0; s < steps && ok && failure_.empty(); ++s) {
            const uint32_t pick = rng_() % 3;
            if (pick == 0 || changed.empty()) ok = Add(changed, false);
            else if (pick == 1) ok = PutIn(changed);
            else ok = DeleteIn(changed);
        }
        if (ok && failure_.empty() && rng_() % 4 != 0) {
            const int32_t e = f_.Run(ZVL_OP_COMMIT);
            Note("commit = " + std::to_string(e));
            if (e != 0) return Fail("COMMIT gave " + std::to_string(e));
            model_ = std::move(changed);
        } else {
            const int32_t e = f_.Run(ZVL_OP_ROLLBACK);
            Note("rollback = " + std::to_string(e));
            if (e != 0) Fail("ROLLBACK gave " + std::to_string(e));
        }
    }
    // Put and Delete read the model they change from; inside a transaction
    // that is the transaction's own copy.
    bool PutIn(std::map<uint32_t, Rec>& m) {
        std::swap(m, model_);
        const bool ok = Put(model_);
        std::swap(m, model_);
        return ok;
    }
    bool DeleteIn(std::map<uint32_t, Rec>& m) {
        std::swap(m, model_);
        const bool ok = Delete(model_);
        std::swap(m, model_);
        return ok;
    }

    void Stream() {
        if (int32_t e = f_.Run(ZVL_OP_STREAM); e != 0) return Fail("STREAM gave " + std::to_string(e));
        const int adds = 2 + static_cast<int>(rng_() % 6);
        for (int i = 0; i < adds && failure_.empty(); ++i) Add(model_, rng_() % 4 == 0);
        const int32_t e = f_.Run(ZVL_OP_FLUSH);
        Note("flush = " + std::to_string(e));
        if (e != 0) Fail("FLUSH gave " + std::to_string(e));
    }

    // A whole key in order: every record in key order, every own record
    // exactly as the model has it, and no own record missing.
    void ScanAndCheck(size_t key) {
        if (int32_t e = f_.Run(ZVL_OP_SETKEY, f_.Key(key)); e != 0) return Fail("SETKEY gave " + std::to_string(e));
        std::set<uint32_t> own;
        Rec previous;
        bool first = true;
        for (;;) {
            const int32_t e = f_.Run(ZVL_OP_NEXT);
            if (e == 33) break;
            if (e != 0) return Fail("NEXT on key " + std::to_string(key) + " gave " + std::to_string(e));
            const Rec r = Load(f_);
            const uint32_t number = Pointer(f_);
            if (!first) {
                // Key 1 allows duplicates and orders equal values by record:
                // between two NEXTs (each its own bracket) one station may
                // delete a shared title and another add it again, so the
                // same value may follow once more.
                const bool inOrder = key == 0 ? previous.title < r.title : !GroupOrder(r, previous);
                if (!inOrder)
                    return Fail("key " + std::to_string(key) + ": " + Describe(0, r) + " after " + Describe(0, previous));
            }
            first = false;
            previous = r;
            if (r.station == index_) {
                if (model_.count(number) == 0) return Fail("key scan shows " + Describe(number, r) + ", deleted");
                ExpectOwn(number, model_);
                own.insert(number);
            }
        }
        if (own.size() != model_.size())
            Fail("key " + std::to_string(key) + " shows " + std::to_string(own.size()) + " own records of " +
                 std::to_string(model_.size()));
    }

    void ByTitle() {
        const uint32_t number = AnyOwn();
        const Rec want = model_.at(number);
        Rec probe;
        probe.title = want.title;
        Store(f_, probe);
        if (int32_t e = f_.Run(ZVL_OP_GETBYKEY, f_.Key(0)); e != 0)
            return Fail("GETBYKEY of '" + want.title + "' gave " + std::to_string(e));
        if (Pointer(f_) != number) return Fail("GETBYKEY of '" + want.title + "' found " + std::to_string(Pointer(f_)));
        ExpectOwn(number, model_);
    }

    void Step() {
        const uint32_t dice = rng_() % 100;
        if (model_.empty() || dice < 28) Add(model_, false);
        else if (dice < 34) Add(model_, true);
        else if (dice < 50) Put(model_);
        else if (dice < 60) Delete(model_);
        else if (dice < 70) HoldOne();
        else if (dice < 76) ScanAndCheck(rng_() % 2);
        else if (dice < 86) ByTitle();
        else if (dice < 95) Transaction();
        else Stream();
    }

    std::string dir_;
    int index_;
    std::mt19937 rng_;
    File f_;
    int next_ = 0;
    std::map<uint32_t, Rec> model_;
    std::string failure_, trail_;
};

std::map<uint32_t, Rec> ReadModel(const std::string& path) {
    std::map<uint32_t, Rec> m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t number = 0;
        Rec r;
        std::string station, group, value;
        std::getline(fields, station, '\t');
        number = static_cast<uint32_t>(std::stoul(station));
        std::getline(fields, r.title, '\t');
        std::getline(fields, station, '\t');
        std::getline(fields, group, '\t');
        std::getline(fields, value, '\t');
        r.station = std::stoi(station);
        r.group = std::stoi(group);
        r.value = std::stoi(value);
        m[number] = r;
    }
    return m;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every record of the table in record order, each checked against its memo.
std::map<uint32_t, Rec> ReadTable(File& f) {
    std::map<uint32_t, Rec> found;
    EXPECT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    for (int32_t e; (e = f.Run(ZVL_OP_NEXT)) != 33;) {
        EXPECT_EQ(e, 0);
        if (e != 0) break;
        const Rec r = Load(f);
        EXPECT_EQ(f.MemoText(0, kNoteSize), r.Note());
        found[Pointer(f)] = r;
    }
    return found;
}

// Opens the table the stations left and reads every record of it.
void OpenAndRead(File& f, std::map<uint32_t, Rec>* found) {
    Declare(f);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    *found = ReadTable(f);
}

// Each key lists exactly these records, in its order, and the count agrees.
void ExpectKeys(File& f, const std::map<uint32_t, Rec>& records) {
    f.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(f.result(), static_cast<intptr_t>(records.size()));
    std::vector<Rec> byTitle, byGroup;
    for (const auto& [number, r] : records) byTitle.push_back(r), byGroup.push_back(r);
    std::sort(byTitle.begin(), byTitle.end(), [](const Rec& a, const Rec& b) { return a.title < b.title; });
    std::sort(byGroup.begin(), byGroup.end(), GroupOrder);
    const std::vector<Rec>* orders[2] = {&byTitle, &byGroup};
    for (size_t key = 0; key < 2; ++key) {
        ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(key)), 0);
        std::vector<Rec> seen;
        for (int32_t e; (e = f.Run(ZVL_OP_NEXT)) != 33;) {
            ASSERT_EQ(e, 0);
            seen.push_back(Load(f));
        }
        EXPECT_TRUE(seen == *orders[key]) << "key " << key << ": " << seen.size() << " of " << orders[key]->size();
    }
}

void CreateTable(const std::string& path) {
    File f(path);
    Declare(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
}

std::unique_ptr<Station> StartWorker(const TempDir& dir, const std::string& path, int index) {
    return std::make_unique<Station>([&dir, path, index](const Channel& c) {
        Worker w(dir.path(), path, index);
        const int status = w.Run(c);
        std::fflush(nullptr);
        _exit(status);
    });
}

// Joins the workers and gathers the records they report having left.
void JoinWorkers(const TempDir& dir, std::vector<std::unique_ptr<Station>>& workers, std::map<uint32_t, Rec>* left) {
    for (size_t i = 0; i < workers.size(); ++i) {
        const int status = workers[i]->Join();
        const std::string base = dir.File("station" + std::to_string(i));
        ASSERT_EQ(status, 0) << ReadAll(base + ".failed");
        for (const auto& [number, r] : ReadModel(base + ".model")) {
            ASSERT_EQ(left->count(number), 0u) << "two stations left record " << number;
            (*left)[number] = r;
        }
    }
    std::set<std::string> titles;
    for (const auto& [number, r] : *left) ASSERT_TRUE(titles.insert(r.title).second) << "title twice: " << r.title;
}

TEST(ConcurrentStations, RandomChangesOfFourProgramsLeaveExactlyWhatEachReports) {
    TempDir dir;
    const std::string path = dir.File("SOAK.ZVL");
    CreateTable(path);
    std::vector<std::unique_ptr<Station>> workers;
    for (int i = 0; i < kStations; ++i) workers.push_back(StartWorker(dir, path, i));
    for (auto& s : workers) ASSERT_EQ(s->Receive(), 0);
    for (auto& s : workers) s->Send(1);  // all start at once

    std::map<uint32_t, Rec> expected;
    JoinWorkers(dir, workers, &expected);
    File f(path);
    std::map<uint32_t, Rec> found;
    ASSERT_NO_FATAL_FAILURE(OpenAndRead(f, &found));
    EXPECT_TRUE(found == expected) << found.size() << " records found, " << expected.size() << " reported";
    ExpectKeys(f, found);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path);
}

// The program that is killed: single ADDs, PUTs and DELETEs of records of
// its own (station number kVictim), and streams of ADDs ended by FLUSH, each
// change written to its journal before it starts and after it ended, with
// write(2), so that the kill loses nothing the journal already holds. Journal
// lines: "I A title group value" / "D A number" for an ADD ("D A number c"
// inside a stream, c 1 when the stream committed during that ADD), "I P
// number title group value" / "D P", "I X number" / "D X", and "S", "I F",
// "D F" around a stream. It reports every step and never stops by itself.
constexpr int32_t kVictim = 9;

std::string Fields(const Rec& r) {
    return r.title + " " + std::to_string(r.group) + " " + std::to_string(r.value);
}

[[noreturn]] void Victim(const std::string& dir, const std::string& path, const Channel& c) {
    SetStreamBudget(40 * kBudgetPageBytes);  // the old 40 pages: commits inside its streams
    File f(path);
    Declare(f);
    const int32_t opened = f.Run(ZVL_OP_OPEN, 0x42);
    c.Send(opened);
    if (opened != 0 || c.Receive() != 1) _exit(2);
    const int journal = open((dir + "/victim.journal").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    auto line = [&](const std::string& text) {
        const std::string l = text + "\n";
        if (write(journal, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(6);
    };
    std::mt19937 rng(77);
    std::map<uint32_t, Rec> own;
    const DataFile* file = f.table().handle()->file;
    for (int step = 0, next = 0;; ++step) {
        c.Send(step);
        const uint32_t dice = rng() % 100;
        if (own.size() >= 3 && dice >= 80) {
            // A stream: its ADDs are committed whenever 40 pages are dirty (the budget above), and at FLUSH.
            line("S");
            if (f.Run(ZVL_OP_STREAM) != 0) _exit(7);
            for (int i = 20 + static_cast<int>(rng() % 280); i > 0; --i) {
                Rec r{"v-" + std::to_string(next++), kVictim, static_cast<int32_t>(rng() % 7),
                      static_cast<int32_t>(rng() % 100000)};
                line("I A " + Fields(r));
                Store(f, r);
                const int32_t commits = file->header.changeCount;
                if (f.Run(ZVL_OP_ADD) != 0) _exit(3);
                const uint32_t number = Pointer(f);
                line("D A " + std::to_string(number) + (file->header.changeCount != commits ? " 1" : " 0"));
                own[number] = r;
            }
            line("I F");
            if (f.Run(ZVL_OP_FLUSH) != 0) _exit(7);
            line("D F");
            continue;
        }
        if (own.size() < 3 || dice < 45) {
            Rec r{"v-" + std::to_string(next++), kVictim, static_cast<int32_t>(rng() % 7),
                  static_cast<int32_t>(rng() % 100000)};
            line("I A " + Fields(r));
            Store(f, r);
            const int32_t e = f.Run(ZVL_OP_ADD);
            if (e != 0) _exit(3);
            const uint32_t number = Pointer(f);
            line("D A " + std::to_string(number));
            own[number] = r;
            continue;
        }
        auto it = own.begin();
        std::advance(it, rng() % own.size());
        const uint32_t number = it->first;
        if (f.Run(ZVL_OP_GETBYPOINTER, number) != 0 || !(Load(f) == own[number])) _exit(4);
        if (dice < 80) {
            Rec r = own[number];
            r.value = static_cast<int32_t>(rng() % 100000);
            r.group = static_cast<int32_t>(rng() % 7);
            line("I P " + std::to_string(number) + " " + Fields(r));
            Store(f, r);
            if (f.Run(ZVL_OP_PUT) != 0) _exit(5);
            line("D P");
            own[number] = r;
        } else {
            line("I X " + std::to_string(number));
            if (f.Run(ZVL_OP_DELETE) != 0) _exit(5);
            line("D X");
            own.erase(number);
        }
    }
}

// What the journal says the victim left: the changes it saw end (in a
// stream, those a commit made durable), and what it had begun when it was
// killed, which may or may not have reached the file: its last change, or
// the rest of a stream when the kill stopped a commit of it.
struct VictimJournal {
    std::map<uint32_t, Rec> done;
    bool inStream = false;
    std::map<uint32_t, Rec> uncommitted;  // ADDs of the running stream since its last commit
    char pending = 0;  // 'A', 'P', 'X', 'F' or none
    uint32_t number = 0;
    Rec rec;
};

VictimJournal ReadJournal(const std::string& path) {
    VictimJournal j;
    std::istringstream in(ReadAll(path));
    std::string line;
    auto commit = [&j] {
        j.done.insert(j.uncommitted.begin(), j.uncommitted.end());
        j.uncommitted.clear();
    };
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string phase, kind;
        w >> phase >> kind;
        if (phase == "S") {
            j.inStream = true;
        } else if (phase == "I") {
            j.pending = kind[0];
            j.rec = Rec{};
            j.rec.station = kVictim;
            if (kind == "P" || kind == "X") w >> j.number;
            if (kind == "A" || kind == "P") w >> j.rec.title >> j.rec.group >> j.rec.value;
        } else {
            j.pending = 0;
            if (kind == "A") {
                int committed = 0;
                w >> j.number >> committed;
                (j.inStream ? j.uncommitted : j.done)[j.number] = j.rec;
                if (committed == 1) commit();
            } else if (kind == "F") {
                commit();
                j.inStream = false;
            } else if (kind == "P") {
                j.done[j.number] = j.rec;
            } else if (kind == "X") {
                j.done.erase(j.number);
            }
        }
    }
    return j;
}

// found equals base with one record more: rec, under a number base lacks.
bool BaseAndOneMore(const std::map<uint32_t, Rec>& base, const Rec& rec, const std::map<uint32_t, Rec>& found) {
    std::map<uint32_t, Rec> with = base;
    for (const auto& [number, r] : found)
        if (base.count(number) == 0) with[number] = rec;
    return with.size() == base.size() + 1 && found == with;
}

// The victim's records are what its journal says, with what it had begun
// either whole or not at all.
bool VictimLeftAWholeState(const VictimJournal& j, const std::map<uint32_t, Rec>& found) {
    if (found == j.done) return true;
    std::map<uint32_t, Rec> with = j.done;
    if (j.inStream) {
        // A commit stopped by the kill holds every ADD of the stream so far.
        with.insert(j.uncommitted.begin(), j.uncommitted.end());
        if (j.pending == 'F') return found == with;
        return j.pending == 'A' && BaseAndOneMore(with, j.rec, found);
    }
    switch (j.pending) {
        case 'A': return BaseAndOneMore(with, j.rec, found);
        case 'P': with[j.number] = j.rec; return found == with;
        case 'X': with.erase(j.number); return found == with;
        default: return false;
    }
}

TEST(ConcurrentStations, AProgramKilledAnywhereLeavesItsLastChangeOrCommitWholeOrNotAtAll) {
    TempDir dir;
    const std::string path = dir.File("SOAK.ZVL");
    CreateTable(path);
    std::vector<std::unique_ptr<Station>> workers;
    for (int i = 0; i < kStations - 1; ++i) workers.push_back(StartWorker(dir, path, i));
    Station victim([&](const Channel& c) { Victim(dir.path(), path, c); });
    for (auto& s : workers) ASSERT_EQ(s->Receive(), 0);
    ASSERT_EQ(victim.Receive(), 0);
    for (auto& s : workers) s->Send(1);
    victim.Send(1);

    // Killed after some steps, at a moment the scheduler chooses.
    std::random_device entropy;
    const int32_t steps = 40 + static_cast<int32_t>(entropy() % 120);
    for (int32_t seen = -1; seen < steps;) {
        seen = victim.Receive();
        ASSERT_NE(seen, test::kNoAnswer) << "the victim stopped: " << ReadAll(dir.File("victim.journal"));
    }
    // Up to 30 ms more: long enough to reach into the commits of a stream.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(entropy() % 30000);
    while (std::chrono::steady_clock::now() < until) {
    }
    victim.Kill();
    ASSERT_EQ(victim.Join(), 128 + SIGKILL) << "the victim ended by itself";

    std::map<uint32_t, Rec> expected;
    JoinWorkers(dir, workers, &expected);
    File f(path);
    std::map<uint32_t, Rec> found;
    ASSERT_NO_FATAL_FAILURE(OpenAndRead(f, &found));
    std::map<uint32_t, Rec> others, victims;
    for (const auto& [number, r] : found) (r.station == kVictim ? victims : others)[number] = r;
    EXPECT_TRUE(others == expected) << others.size() << " records of the others found, " << expected.size()
                                    << " reported";
    const VictimJournal j = ReadJournal(dir.File("victim.journal"));
    EXPECT_TRUE(VictimLeftAWholeState(j, victims))
        << victims.size() << " victim records found, journal " << j.done.size() << " done, "
        << j.uncommitted.size() << " in a stream, pending '" << j.pending << "'";
    ExpectKeys(f, found);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path);
}

}  // namespace
}  // namespace zvl
