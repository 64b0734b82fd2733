// Row lists: positions, out-of-range positions, stable row addresses, and a
// random sequence of operations checked against a simple model.
#include "tsrun_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Exercises the row list through its C functions, with a small row whose n identifies it. MakeRow
// builds a row from a number, and Contents reads the whole list back as those numbers, so order
// and content are compared in one step. The fixed tests cover positions, refusals and stable
// addresses; the random one applies the same operations to a list and to a plain vector and
// expects them to agree. Each test creates its own list and disposes of it at the end.
struct Row {
    char title[8];
    int32_t n;
};

Row MakeRow(int n) {
    Row r;
    // The list copies rows as raw bytes, so the title bytes after the terminator are given a
    // defined value too.
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.title, sizeof r.title, "r%d", n);
    r.n = n;
    return r;
}

std::vector<int> Contents(TesQueue* q) {
    std::vector<int> out;
    for (int32_t i = 1; i <= Tes_RECORDSqueue(q); ++i)
        out.push_back(static_cast<Row*>(Tes_GETqueueptr(q, i))->n);
    return out;
}

TEST(Queue, AddAtEndOrPositionDeleteAndFree) {
    TesQueue* q = Tes_NEWqueue(sizeof(Row));
    ASSERT_NE(q, nullptr);
    for (int i = 1; i <= 3; ++i) {
        Row r = MakeRow(i);
        ASSERT_EQ(Tes_ADDqueue(q, &r, 0), 0);
    }
    Row r = MakeRow(10);
    ASSERT_EQ(Tes_ADDqueue(q, &r, 1), 0);  // at the front
    r = MakeRow(20);
    ASSERT_EQ(Tes_ADDqueue(q, &r, 5), 0);  // count+1: at the end
    r = MakeRow(30);
    // The list is 10, 1, 2, 3, 20 at this point; inserting at position 3 puts 30 before the row
    // that stood there.
    ASSERT_EQ(Tes_ADDqueue(q, &r, 3), 0);
    EXPECT_EQ(Contents(q), (std::vector<int>{10, 1, 30, 2, 3, 20}));
    ASSERT_EQ(Tes_DELETEqueue(q, 1), 0);
    // The first delete moved every later row down by one, so position 5 is now the row with 20.
    ASSERT_EQ(Tes_DELETEqueue(q, 5), 0);
    EXPECT_EQ(Contents(q), (std::vector<int>{1, 30, 2, 3}));
    Row got;
    ASSERT_EQ(Tes_GETqueue(q, 2, &got), 0);
    EXPECT_STREQ(got.title, "r30");
    got = MakeRow(99);
    ASSERT_EQ(Tes_PUTqueue(q, 2, &got), 0);
    EXPECT_EQ(Contents(q), (std::vector<int>{1, 99, 2, 3}));
    Tes_FREEqueue(q);
    EXPECT_EQ(Tes_RECORDSqueue(q), 0);
    r = MakeRow(5);
    EXPECT_EQ(Tes_ADDqueue(q, &r, 0), 0);  // still usable after FREE
    EXPECT_EQ(Contents(q), (std::vector<int>{5}));
    Tes_DISPOSEqueue(q);
}

TEST(Queue, OutOfRangePositionsAreErrors) {
    TesQueue* q = Tes_NEWqueue(sizeof(Row));
    Row r = MakeRow(1);
    ASSERT_EQ(Tes_ADDqueue(q, &r, 0), 0);
    ASSERT_EQ(Tes_ADDqueue(q, &r, 0), 0);
    // The list holds two rows, so 3 is the first position past the end. Zero is refused by these
    // calls, although adding takes it to mean the end.
    const int32_t bad[] = {0, -1, 3, 1000, INT32_MIN, INT32_MAX};
    for (int32_t pos : bad) {
        EXPECT_EQ(Tes_GETqueueptr(q, pos), nullptr) << pos;
        EXPECT_EQ(Tes_DELETEqueue(q, pos), TES_QUEUE_NOTFOUND) << pos;
        EXPECT_EQ(Tes_GETqueue(q, pos, &r), TES_QUEUE_NOTFOUND) << pos;
        EXPECT_EQ(Tes_PUTqueue(q, pos, &r), TES_QUEUE_NOTFOUND) << pos;
    }
    // For adding, 3 would still be valid as count + 1, so the first refused position is 4.
    const int32_t badAdd[] = {-1, 4, INT32_MAX, INT32_MIN};
    for (int32_t pos : badAdd) EXPECT_EQ(Tes_ADDqueue(q, &r, pos), TES_QUEUE_NOTFOUND) << pos;
    // The count shows that none of the refused calls changed the list.
    EXPECT_EQ(Tes_RECORDSqueue(q), 2);
    EXPECT_EQ(Tes_ADDqueue(q, nullptr, 0), TES_QUEUE_BADARG);
    EXPECT_EQ(Tes_ADDqueue(nullptr, &r, 0), TES_QUEUE_BADARG);
    EXPECT_EQ(Tes_DELETEqueue(nullptr, 1), TES_QUEUE_BADARG);
    EXPECT_EQ(Tes_GETqueueptr(nullptr, 1), nullptr);
    EXPECT_EQ(Tes_RECORDSqueue(nullptr), 0);
    EXPECT_EQ(Tes_NEWqueue(0), nullptr);
    Tes_FREEqueue(nullptr);
    Tes_DISPOSEqueue(q);
}

TEST(Queue, RowAddressesSurviveOtherChanges) {
    TesQueue* q = Tes_NEWqueue(sizeof(Row));
    Row r = MakeRow(7);
    ASSERT_EQ(Tes_ADDqueue(q, &r, 0), 0);
    Row* seven = static_cast<Row*>(Tes_GETqueueptr(q, 1));
    // A thousand inserts at the front push row 7 to position 1001 and make the pointer vector grow
    // repeatedly. After one delete the row stands at 1000, and its address must be the one taken
    // before.
    for (int i = 0; i < 1000; ++i) {
        r = MakeRow(i);
        ASSERT_EQ(Tes_ADDqueue(q, &r, 1), 0);
    }
    ASSERT_EQ(Tes_DELETEqueue(q, 1), 0);
    EXPECT_EQ(Tes_GETqueueptr(q, 1000), seven);
    EXPECT_EQ(seven->n, 7);
    Tes_DISPOSEqueue(q);
}

TEST(Queue, RandomOperationsMatchAModel) {
    TesQueue* q = Tes_NEWqueue(sizeof(Row));
    std::vector<int> model;
    // The fixed seed repeats the same sequence in every run, so a failing step can be reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 5000; ++step) {
        int32_t count = int32_t(model.size());
        // The range is -1 to count + 1. The upper end is valid for adding but out of range for
        // delete and get, while -1 is refused by all three.
        int32_t pos = int32_t(rng() % uint32_t(count + 3)) - 1;  // includes out-of-range ones
        Row r = MakeRow(step);
        switch (rng() % 3) {
            case 0: {
                int32_t rc = Tes_ADDqueue(q, &r, pos);
                bool ok = pos >= 0 && pos <= count + 1;
                ASSERT_EQ(rc, ok ? 0 : TES_QUEUE_NOTFOUND);
                // The model follows the same rule as the list: position 0 appends, and others
                // insert before the row at that position.
                if (ok) model.insert(model.begin() + (pos == 0 ? count : pos - 1), step);
                break;
            }
            case 1: {
                bool ok = pos >= 1 && pos <= count;
                ASSERT_EQ(Tes_DELETEqueue(q, pos), ok ? 0 : TES_QUEUE_NOTFOUND);
                if (ok) model.erase(model.begin() + (pos - 1));
                break;
            }
            default: {
                void* p = Tes_GETqueueptr(q, pos);
                if (pos >= 1 && pos <= count) {
                    ASSERT_NE(p, nullptr);
                    ASSERT_EQ(static_cast<Row*>(p)->n, model[size_t(pos - 1)]);
                } else {
                    ASSERT_EQ(p, nullptr);
                }
            }
        }
        // Each step compares only the count, and a get compares one row; the full order is
        // compared after the loop.
        ASSERT_EQ(Tes_RECORDSqueue(q), int32_t(model.size()));
    }
    EXPECT_EQ(Contents(q), model);
    Tes_DISPOSEqueue(q);
}

}  // namespace
