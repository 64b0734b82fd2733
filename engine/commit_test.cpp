// Commit and recovery with faults: what a commit writes, failed writes and
// flushes in either phase, pending logs seen by readers and completed by
// writers, and caches that other stations' commits make stale.
#include <gtest/gtest.h>

#include "commit_test_support.h"
#include "file_system_fault.h"
#include "os_errors.h"

#include <unistd.h>

namespace zvl::test {
namespace {

class CommitTest : public testing::Test {
protected:
    // A committed file of `count` entries "k0000".."k<count-1>".
    FileState Build(int count, int payload = 60) {
        Station s(path);
        EXPECT_EQ(s.openResult, 0);
        FileState model;
        for (int i = 0; i < count; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "k%04d", i);
            std::string p(static_cast<size_t>(payload), static_cast<char>('a' + i % 26));
            InsertEntry(s.get(), E(key, p));
            model.entries[key] = p;
        }
        EXPECT_EQ(EndAccess(s.get()), 0);
        s.Close();
        return model;
    }
    FileState StateOnDisk() {
        Station s(path);
        EXPECT_EQ(s.openResult, 0);
        FileState st = ReadState(s.get());
        EndAccess(s.get());
        s.Close();
        IntegrityReport r = CheckDataFileAt(path.c_str(), nullptr);
        EXPECT_TRUE(r.ok()) << Problems(r);
        return st;
    }
    void SetUp() override { WriteWholeFile(path, ""); }

    TempDir dir;
    std::string path = dir.File("commit.dat");
};

TEST_F(CommitTest, FirstCommitWritesPagesInPlaceAndOnlyTheHeaderThroughTheLog) {
    RecordingFileSystem rec;
    {
        ScopedFileSystem scoped(rec);
        Station s(path);
        InsertEntry(s.get(), E("one", "1"));
        InsertEntry(s.get(), E("two", "2"));
        ASSERT_EQ(CommitDataFile(s.get()), 0);
        s.Vanish();
    }
    auto w = rec.Writes();
    // root page at its home, header into the log, commit point, new header, log reset
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].offset, 512);
    EXPECT_EQ(w[1].offset, 768);  // the log starts at the new data end
    EXPECT_EQ(w[1].length, 512);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(w[i].offset, 0);
    EXPECT_EQ(rec.Count('f'), 4);
    FileHeader h = DiskHeader(path);
    EXPECT_EQ(h.logStart, h.logEnd);
    EXPECT_EQ(h.logStart, 768);
}

TEST_F(CommitTest, ChangedPagesBelowTheOldDataEndGoThroughTheLogOnce) {
    Build(300);
    RecordingFileSystem rec;
    int64_t oldEnd = DataEnd(DiskHeader(path));
    {
        ScopedFileSystem scoped(rec);
        Station s(path);
        InsertEntry(s.get(), E("k0150x", "new"));
        ASSERT_EQ(CommitDataFile(s.get()), 0);
        s.Vanish();
    }
    // Counted in bytes: images that follow one another go out as one write.
    auto w = rec.Writes();
    size_t logged = 0, homeBelow = 0;
    for (const auto& c : w) {
        if (c.offset == 0) continue;
        (c.offset >= oldEnd ? logged : homeBelow) += c.length;
    }
    EXPECT_GE(logged, kUnitSize + kHeaderSize);     // the changed leaf plus the header
    EXPECT_EQ(homeBelow + kHeaderSize, logged);     // every logged page once more at home; the header goes to 0
    EXPECT_EQ(rec.Count('f'), 4);
}

TEST_F(CommitTest, NothingChangedWritesNothing) {
    Build(10);
    RecordingFileSystem rec;
    ScopedFileSystem scoped(rec);
    Station s(path);
    ReadState(s.get());
    EXPECT_EQ(CommitDataFile(s.get()), 0);
    EXPECT_EQ(EndAccess(s.get()), 0);
    EXPECT_TRUE(rec.Writes().empty());
    EXPECT_EQ(rec.Count('f'), 0);
    s.Vanish();
}

// Every write of phase 1 and its first flush in turn fails: the commit
// reports the OS error, drops every change and the cache, and the old state
// holds, for this station's next bracket and for a new one.
TEST_F(CommitTest, AFailedWriteOrFlushInPhaseOneAbandonsTheChanges) {
    const FileState old = Build(200);
    int64_t phaseOneWrites = 0;
    {
        FaultFileSystem counting;
        ScopedFileSystem scoped(counting);
        std::string image = ReadWholeFile(path);
        Station s(path);
        for (int i = 0; i < 60; ++i) InsertEntry(s.get(), E("m" + std::to_string(i), std::string(90, 'z')));
        ASSERT_EQ(CommitPhase(s.get(), 1), 0);
        phaseOneWrites = counting.writes();
        s.Vanish();
        WriteWholeFile(path, image);
    }
    ASSERT_GE(phaseOneWrites, 3);  // the new pages at home, the log, the commit point
    const std::string image = ReadWholeFile(path);
    for (int64_t at = 1; at <= phaseOneWrites + 1; ++at) {
        const bool flush = at == phaseOneWrites + 1;
        SCOPED_TRACE(flush ? "failing flush" : "failing write " + std::to_string(at));
        WriteWholeFile(path, image);
        FaultPlan plan;
        if (flush) plan.failFlushAt = 1; else plan.failWriteAt = at;
        FaultFileSystem fs(plan);
        ScopedFileSystem scoped(fs);
        Station s(path);
        for (int i = 0; i < 60; ++i) InsertEntry(s.get(), E("m" + std::to_string(i), std::string(90, 'z')));
        int r = CommitDataFile(s.get());
        EXPECT_EQ(r, flush ? kOsGeneralFailure : kOsDiskFull);
        EXPECT_EQ(s->changed, 0);
        EXPECT_EQ(s->dirtyPageCount, 0u);
        EXPECT_EQ(s->cleanCount, 0u);
        EXPECT_EQ(ReadState(s.get()), old);  // the next bracket re-reads the header
        EndAccess(s.get());
        s.Vanish();
        EXPECT_EQ(StateOnDisk(), old);
    }
}

// Phase 2 reports no error; the published log is completed by the next
// station, or by the same one at its next bracket.
TEST_F(CommitTest, AFailedWriteInPhaseTwoIsCompletedLater) {
    FileState model = Build(200);
    const std::string image = ReadWholeFile(path);
    for (bool sameStation : {false, true}) {
        SCOPED_TRACE(sameStation ? "same station" : "next station");
        WriteWholeFile(path, image);
        FileState expected = model;
        FaultFileSystem fs;
        {
            ScopedFileSystem scoped(fs);
            Station s(path);
            for (int i = 0; i < 40; ++i) {
                std::string k = "n" + std::to_string(i);
                InsertEntry(s.get(), E(k, "v"));
                expected.entries[k] = "v";
            }
            ASSERT_EQ(CommitPhase(s.get(), 1), 0);
            FaultPlan plan;
            plan.failWriteAt = 1;
            plan.failWriteCount = sameStation ? 1 : 1000000;
            fs.Reset(plan);
            EXPECT_EQ(CommitPhase(s.get(), 2), 0);
            EXPECT_NE(s->osFile.writeError, 0u);
            FileHeader h = DiskHeader(path);
            EXPECT_NE(h.logStart, h.logEnd);  // still published
            if (sameStation) {
                EndAccess(s.get());
                EXPECT_EQ(ReadState(s.get()), expected);
                EndAccess(s.get());
                FileHeader after = DiskHeader(path);
                EXPECT_EQ(after.logStart, after.logEnd);
            } else {
                EXPECT_EQ(ReadState(s.get()), expected);  // through the log map
            }
            s.Vanish();
        }
        EXPECT_EQ(StateOnDisk(), expected);
    }
}

TEST_F(CommitTest, AReaderSeesAPendingLogThroughTheMapAndLeavesItForTheNextWriter) {
    FileState model = Build(150);
    int64_t commitPoint = 0;
    {
        FaultFileSystem counting;
        ScopedFileSystem scoped(counting);
        std::string image = ReadWholeFile(path);
        Station s(path);
        InsertEntry(s.get(), E("k0075a", "x"));
        ASSERT_EQ(CommitPhase(s.get(), 1), 0);
        commitPoint = counting.writes();
        s.Vanish();
        WriteWholeFile(path, image);
    }
    {
        FaultPlan plan;
        plan.crashAfterWrite = commitPoint;  // the station stops right after publishing
        FaultFileSystem crash(plan);
        ScopedFileSystem scoped(crash);
        Station s(path);
        InsertEntry(s.get(), E("k0075a", "x"));
        ASSERT_EQ(CommitDataFile(s.get()), 0);
        s.Vanish();
    }
    model.entries["k0075a"] = "x";
    FileHeader pending = DiskHeader(path);
    ASSERT_NE(pending.logStart, pending.logEnd);

    Station reader(path, kSharedReader);
    ASSERT_EQ(reader.openResult, 0);
    EXPECT_EQ(ReadState(reader.get()), model);
    EndAccess(reader.get());
    EXPECT_EQ(ReadState(reader.get()), model);  // its cache survives: nothing changed
    EndAccess(reader.get());
    FileHeader still = DiskHeader(path);
    EXPECT_EQ(still.logStart, pending.logStart);
    EXPECT_EQ(still.logEnd, pending.logEnd);

    Station writer(path);
    ASSERT_EQ(writer.openResult, 0);  // the open's bracket completes the log
    FileHeader done = DiskHeader(path);
    EXPECT_EQ(done.logStart, done.logEnd);
    EXPECT_EQ(ReadState(writer.get()), model);
    EndAccess(writer.get());
    writer.Close();  // and cuts the log area off the file
    EXPECT_LT(static_cast<int64_t>(ReadWholeFile(path).size()), pending.logEnd);
    EXPECT_EQ(ReadState(reader.get()), model);  // the reader no longer reads through the log
    EXPECT_TRUE(reader->logMap.empty());
    EndAccess(reader.get());
    reader.Close();
}

// The transaction layer decides about logs of unfinished multi-file
// transactions: such a log is discarded by a writer and ignored by a reader.
TEST_F(CommitTest, ALogOfAnUnfinishedTransactionIsDiscarded) {
    const FileState old = Build(120);
    const std::string image = ReadWholeFile(path);
    int64_t commitPoint = 0;
    {
        FaultFileSystem counting;
        ScopedFileSystem scoped(counting);
        Station s(path);
        InsertEntry(s.get(), E("k0060t", "t"));
        ASSERT_EQ(CommitPhase(s.get(), 1), 0);
        commitPoint = counting.writes();
        s.Vanish();
    }
    WriteWholeFile(path, image);
    {
        FaultPlan plan;
        plan.crashAfterWrite = commitPoint;
        FaultFileSystem crash(plan);
        ScopedFileSystem scoped(crash);
        Station s(path);
        InsertEntry(s.get(), E("k0060t", "t"));
        CommitDataFile(s.get());
        s.Vanish();
    }
    static int asked = 0;
    asked = 0;
    TransactionPendingCheck previous = SetTransactionPendingCheck([](DataFile* f) {
        ++asked;
        return FindEntry(f, E("k0060t").get()) != nullptr;  // it sees the logged state
    });
    Station reader(path, kSharedReader);
    EXPECT_EQ(ReadState(reader.get()), old);
    EndAccess(reader.get());
    EXPECT_NE(DiskHeader(path).logStart, DiskHeader(path).logEnd);  // left alone
    Station writer(path);
    EXPECT_EQ(ReadState(writer.get()), old);
    EndAccess(writer.get());
    EXPECT_EQ(DiskHeader(path).logStart, DiskHeader(path).logEnd);  // discarded
    EXPECT_EQ(asked, 2);
    SetTransactionPendingCheck(previous);
    writer.Close();
    reader.Close();
    EXPECT_EQ(StateOnDisk(), old);
}

TEST_F(CommitTest, AFileNotSharedReadsItsHeaderOnlyAtTheFirstBracket) {
    Build(50);
    RecordingFileSystem rec;
    ScopedFileSystem scoped(rec);
    Station s(path, kModeReadWrite | kShareDenyAll);
    ASSERT_EQ(s.openResult, 0);
    for (int i = 0; i < 3; ++i) {
        ReadState(s.get());
        InsertEntry(s.get(), E("x" + std::to_string(i), "1"));
        ASSERT_EQ(EndAccess(s.get()), 0);
    }
    int headerReads = 0;
    bool locked = false;
    for (const auto& c : rec.calls) {
        if (c.kind == 'r' && c.offset == 0) ++headerReads;
        locked = locked || c.kind == 'l';
    }
    // The open only: a commit's log reset rewrites the header it has just
    // written without reading it back.
    EXPECT_EQ(headerReads, 1);
    EXPECT_FALSE(locked);  // an exclusive file takes no locks
    s.Close();
}

TEST_F(CommitTest, AStaleCacheIsDroppedAndACurrentOneKept) {
    Build(200);
    Station a(path);
    ReadState(a.get());
    EndAccess(a.get());
    const uint32_t cached = a->cleanCount;
    ASSERT_GT(cached, 0u);

    ReadState(a.get());  // equal change count: the pages stay
    EXPECT_EQ(a->cleanCount, cached);
    EndAccess(a.get());

    Station b(path);
    InsertEntry(b.get(), E("k0100b", "from b"));
    ASSERT_EQ(EndAccess(b.get()), 0);

    EntryPtr key = E("k0100b");
    ASSERT_EQ(BeginAccess(a.get()), 0);
    EXPECT_LE(a->cleanCount, 1u);  // dropped; at most the page it has read since
    Entry* e = FindEntry(a.get(), key.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(PayloadOf(e), "from b");
    EndAccess(a.get());
    a.Close();
    b.Close();
}

TEST_F(CommitTest, AnEncipheredFileCommitsAndReopensOnlyWithItsPassword) {
    {
        Station s(path, kSharedWriter, "sermon");
        ASSERT_EQ(s.openResult, 0);
        for (int i = 0; i < 100; ++i) InsertEntry(s.get(), E("key" + std::to_string(i), std::string(70, 'q')));
        ASSERT_EQ(EndAccess(s.get()), 0);
        s.Close();
    }
    Station right(path, kSharedWriter, "sermon");
    ASSERT_EQ(right.openResult, 0);
    EXPECT_EQ(ReadState(right.get()).entries.size(), 100u);
    EndAccess(right.get());
    right.Close();
    EXPECT_TRUE(CheckDataFileAt(path.c_str(), "sermon").ok());
    Station wrong(path, kSharedWriter, "psalm");
    EXPECT_EQ(wrong.openResult, kBadDataFile);
}

}  // namespace
}  // namespace zvl::test

namespace zvl::test {
namespace {

// The durability checker itself: commits that break an invariant are
// caught. The traces are made by hand, as a faulty commit would leave them.
TEST(CommitInvariantsTest, ACommitThatBreaksAnInvariantIsReported) {
    struct Step {
        char kind;  // 'p' page write, 'l' log page, 'h' header into the log, 'c' commit point, 'f' flush
        int64_t offset;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int invariant;
    } cases[] = {
        {"a page overwritten in place before the commit point",
         {{'p', 512 + 256 * 2}, {'h', 512 + 256 * 10}, {'f', 0}, {'c', 0}, {'f', 0}}, 1},
        {"no flush before the commit point", {{'h', 512 + 256 * 10}, {'c', 0}, {'f', 0}, {'f', 0}}, 2},
        {"a log with a hole", {{'l', 512 + 256 * 11}, {'h', 512 + 256 * 12}, {'f', 0}, {'c', 0}, {'f', 0}}, 3},
        {"a log that does not end with the header",
         {{'h', 512 + 256 * 10}, {'l', 512 + 256 * 12}, {'f', 0}, {'c', 0}, {'f', 0}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFile f;
        for (int k = 1; k <= kClassCount; ++k) f.header.regionStart[k] = f.header.regionEnd[k] = k == 1 ? 0 : 10;
        f.header.regionEnd[1] = 10;  // ten class-1 pages: data end 512 + 2560
        f.oldDataEnd = static_cast<int32_t>(DataEnd(f.header));
        f.header.logStart = f.oldDataEnd;
        BeginTrace(&f, 1);
        int64_t logEnd = f.header.logStart;
        for (const Step& s : c.steps) {
            if (s.kind == 'f') {
                TraceFlush(&f);
                continue;
            }
            std::vector<uint8_t> image(s.kind == 'p' || s.kind == 'l' ? kUnitSize : kHeaderSize, 0);
            const int64_t home = s.kind == 'p' ? s.offset : s.kind == 'l' ? 512 + 256 * 3 : 0;
            Put32(image.data(), static_cast<uint32_t>(home));
            Put16(image.data() + kStoredLengthAt, s.kind == 'p' || s.kind == 'l' ? 200 : kHeaderSize);
            const bool log = s.kind == 'l' || s.kind == 'h';
            TraceWrite(&f, s.offset, home, image.data(), static_cast<uint32_t>(image.size()), log);
            if (log) logEnd = s.offset + static_cast<int64_t>(image.size());
        }
        f.header.logEnd = static_cast<int32_t>(logEnd);
        EXPECT_EQ(FatalTextOf([&] { CheckPhaseOne(&f); }), ErrorText(check::kCommitInvariant + c.invariant));
    }
}

TEST(CommitInvariantsTest, DeletingAFileRemovesItAndDropsItsChanges) {
    TempDir dir;
    const std::string path = dir.File("gone.dat");
    WriteWholeFile(path, "");
    Station s(path);
    InsertEntry(s.get(), E("a", "1"));
    EXPECT_EQ(DeleteDataFile(s.get()), 0);
    EXPECT_EQ(s->changed, 0);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
    s.Close();  // writes nothing: the file is gone
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

}  // namespace
}  // namespace zvl::test
