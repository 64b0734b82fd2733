// Whole leaves from sorted entries: for many shapes (nothing, one entry,
// exactly one page, wide keys, several levels, neighbours below and above
// the range, a tree that is a single leaf) the tree the appender makes is
// sound, holds what inserting the same entries one by one gives, and walks
// and finds the same; committed in steps on disk it passes the integrity
// check; out-of-order and clashing entries get InsertEntry's outcome.
#include "leaf_append.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "btree.h"
#include "commit_test_support.h"
#include "data_file.h"
#include "fatal_test_support.h"
#include "format.h"

namespace zvl {
namespace {

using test::E;
using test::FileState;
using test::ReadState;

struct Shape {
    const char* name;
    int below, above;  // neighbours the tree holds before the range, after it
    int count;         // entries appended
    size_t keyWidth, payload;
};

std::string RangeKey(int i, size_t width) {
    char head[16];
    std::snprintf(head, sizeof head, "m%07d", i);
    std::string k = head;
    if (k.size() < width) k.append(width - k.size(), 'k');
    return k;
}

std::string Neighbour(char side, int i) {
    char key[16];
    std::snprintf(key, sizeof key, "%c%06d", side, i);
    return key;
}

void AddNeighbours(DataFile* f, const Shape& s, FileState& model) {
    // Interleaved below and above, so the range falls inside a leaf.
    for (int i = 0; i < std::max(s.below, s.above); ++i) {
        if (i < s.below) {
            InsertEntry(f, E(Neighbour('a', i), "below"));
            model.entries[Neighbour('a', i)] = "below";
        }
        if (i < s.above) {
            InsertEntry(f, E(Neighbour('z', i), "above"));
            model.entries[Neighbour('z', i)] = "above";
        }
    }
}

// Entries that make exactly one full leaf: the split rule holds with n and
// not with n + 1.
int OnePage(size_t keyWidth, size_t payload) {
    const uint32_t size = static_cast<uint32_t>(keyWidth + payload + 5);
    int n = 1;
    while (FitsSplitRule(kPageHeaderSize + size * (n + 1), n + 1)) ++n;
    return n;
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"nothing appended", 300, 300, 0, 12, 8},
        {"one entry into an empty tree", 0, 0, 1, 12, 8},
        {"a single-leaf tree", 3, 3, 40, 12, 8},
        {"exactly one page", 300, 300, OnePage(12, 8), 12, 8},
        {"one page and one entry", 300, 300, OnePage(12, 8) + 1, 12, 8},
        {"small entries, several levels", 200, 200, 60000, 12, 8},
        {"wide keys", 50, 50, 400, 1000, 4},
        {"large entries, few to a page", 50, 50, 300, 700, 6000},
        {"nothing below", 0, 500, 5000, 20, 20},
        {"nothing above", 500, 0, 5000, 20, 20},
    };
    return shapes;
}

TEST(LeafAppend, BuildsTheTreeInsertsWouldHoldForEveryShape) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        DataFile built, inserted;
        FileState model;
        AddNeighbours(&built, s, model);
        FileState unused;
        AddNeighbours(&inserted, s, unused);
        uint64_t leaves = 0;
        {
            LeafAppender append(&built);
            for (int i = 0; i < s.count; ++i) {
                const std::string key = RangeKey(i, s.keyWidth);
                const std::string payload(s.payload, char('a' + i % 26));
                append.Append(E(key, payload));
                InsertEntry(&inserted, E(key, payload));
                model.entries[key] = payload;
            }
            append.Link();
            leaves = append.leavesLinked();
        }
        test::ExpectSound(&built);
        EXPECT_EQ(ReadState(&built), model);
        EXPECT_EQ(ReadState(&inserted), model);
        for (int i = 0; i < s.count; i += 97) {
            Entry* e = FindEntry(&built, E(RangeKey(i, s.keyWidth)).get());
            ASSERT_NE(e, nullptr) << i;
            EXPECT_EQ(e->payloadLength(), s.payload);
        }
        // Beyond a page, into a tree with an interior root, the entries go
        // as whole leaves.
        if (s.count > 2 * OnePage(s.keyWidth, s.payload) && s.below + s.above > 200) {
            EXPECT_GT(leaves, 1u);
        }
        TreeReport a = CheckTree(&built), b = CheckTree(&inserted);
        EXPECT_EQ(a.entries, b.entries);
        EXPECT_LE(a.pages, b.pages + 2) << "whole leaves are at least as full as in-order splits leave them";
    }
}

TEST(LeafAppend, LeavesCommittedInStepsPassTheIntegrityCheck) {
    // As a key build does: a commit whenever enough pages are dirty, the
    // leaf being filled linked first; the file reopened holds everything.
    test::TempDir dir;
    const std::string path = dir.File("append.dat");
    test::WriteWholeFile(path, "");
    const Shape s{"committed", 400, 400, 20000, 30, 12};
    FileState model;
    {
        test::Station st(path);
        ASSERT_EQ(st.openResult, 0);
        AddNeighbours(st.get(), s, model);
        ASSERT_EQ(CommitDataFile(st.get()), 0);
        LeafAppender append(st.get());
        for (int i = 0; i < s.count; ++i) {
            const std::string key = RangeKey(i, s.keyWidth), payload(s.payload, 'p');
            append.Append(E(key, payload));
            model.entries[key] = payload;
            if (st->dirtyPageCount >= 40) {
                append.Link();
                ASSERT_EQ(CommitDataFile(st.get()), 0);
            }
        }
        append.Link();
        EXPECT_GT(append.leavesLinked(), 50u);
        ASSERT_EQ(EndAccess(st.get()), 0);
        st.Close();
    }
    IntegrityReport r = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(r.ok()) << test::Problems(r);
    test::Station again(path);
    ASSERT_EQ(again.openResult, 0);
    EXPECT_EQ(ReadState(again.get()), model);
    EndAccess(again.get());
}

TEST(LeafAppend, EntriesOutOfOrderOrInsideTheRangeGoInOneByOne) {
    DataFile f;
    FileState model;
    AddNeighbours(&f, Shape{"", 300, 300, 0, 0, 0}, model);
    // A key the tree holds inside the range of a leaf being filled.
    InsertEntry(&f, E(RangeKey(150, 12), "there"));
    model.entries[RangeKey(150, 12)] = "there";
    LeafAppender append(&f);
    for (int i = 0; i < 400; ++i) {
        if (i == 150) continue;
        append.Append(E(RangeKey(i, 12), "new"));
        model.entries[RangeKey(i, 12)] = "new";
    }
    // One below the last: inserted by itself.
    append.Append(E(RangeKey(100, 12) + "x", "late"));
    model.entries[RangeKey(100, 12) + "x"] = "late";
    append.Link();
    test::ExpectSound(&f);
    EXPECT_EQ(ReadState(&f), model);
    // An equal key is InsertEntry's duplicate, whichever way it goes in.
    EXPECT_EQ(test::FatalTextOf([&] {
                  append.Append(E(RangeKey(398, 12), "b"));
                  append.Append(E(RangeKey(399, 12), "again"));
                  append.Link();
              }),
              test::ErrorText(check::kDuplicateKey));
}

}  // namespace
}  // namespace zvl
