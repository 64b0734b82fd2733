// Building table handles from declarations: the descriptors a good
// declaration yields, the error of every kind of bad declaration, and that a
// failed build (memory included) leaves nothing behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "driver_test_support.h"
#include "heap.h"
#include "table_handle.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using test::FieldListBytes;
using test::MakeSermonTable;
using test::TestTable;

TEST(BuildHandle, DescribesFieldsGroupsArraysKeysAndMemos) {
    TestTable t;
    MakeSermonTable(t);
    // 0x08 has no declaration constant but must still be carried into the handle, where it becomes
    // kFlagCarried08 (0x04).
    t.raw().attributes = ZVL_DECL_CREATE | ZVL_DECL_OEM | 0x08;
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->name, "sermon.dat");
    EXPECT_EQ(h->owner, nullptr);
    EXPECT_EQ(h->flags, kFlagCreate | kFlagOem | kFlagCarried08);
    EXPECT_EQ(h->recordLength, 63u);
    EXPECT_EQ(h->record, test::Copy(t.raw().record));
    EXPECT_EQ(h->block, t.decl());
    EXPECT_EQ(h->state, 0u);

    struct Expected {
        const char* name;
        uint8_t type;
        uint32_t offset, elementCount, size, overlay;
    };
    // The offsets run without gaps. The group SER:DISK at 44 has size 3, the 2 bytes of DISKNUMBER
    // plus the 1 of SIDE, and its first member shares offset 44 without counting as an overlay.
    // VERSES holds 6 elements of 2 bytes, so 47 + 12 = 59 is where COST starts, and 59 + 4 gives
    // the record length of 63.
    const Expected fields[] = {
        {"SER:TITLE", 18, 0, 1, 40, 0},       {"SER:DATE", 6, 40, 1, 4, 0},
        {"SER:DISK", 22, 44, 1, 3, 0},        {"SER:DISKNUMBER", 2, 44, 1, 2, 0},
        {"SER:SIDE", 1, 46, 1, 1, 0},         {"SER:VERSES", 3, 47, 6, 12, 0},
        {"SER:COST", 10, 59, 1, 4, 0},
    };
    ASSERT_EQ(h->fieldCount, 7u);
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(fields[i].name);
        const FieldInfo& f = h->fields[i];
        EXPECT_STREQ(f.name, fields[i].name);
        EXPECT_EQ(f.type, fields[i].type);
        EXPECT_EQ(f.offset, fields[i].offset);
        EXPECT_EQ(f.elementCount, fields[i].elementCount);
        EXPECT_EQ(f.size, fields[i].size);
        EXPECT_EQ(f.overlay, fields[i].overlay);
        EXPECT_EQ(f.index, i);
    }
    EXPECT_EQ(h->fields[0].declaredLength, 40u);
    EXPECT_STREQ(h->fields[0].picture, "@s40");
    EXPECT_EQ(h->fields[6].byteSize, 4);
    EXPECT_EQ(h->fields[6].decimalPlaces, 2);

    ASSERT_EQ(h->keyCount, 3u);
    const KeyInfo& title = h->keys[0];
    EXPECT_STREQ(title.name, "SER:KEYTITLE");
    EXPECT_STREQ(title.label, "SER:KEYTITLE:LABEL");
    EXPECT_EQ(title.flags, kKeyNoCase);
    ASSERT_EQ(title.componentCount, 1u);
    // Components must point into the handle's own field array, so addresses are compared rather
    // than field contents.
    EXPECT_EQ(title.components[0].field, &h->fields[0]);
    EXPECT_EQ(title.components[0].descending, 0u);
    EXPECT_EQ(title.handle, h);
    // The block's back pointer must lead to the array element itself. DiscardHandle compares this
    // same address before clearing it.
    EXPECT_EQ(test::Copy(t.key(0).keyInfo), &h->keys[0]);
    const KeyInfo& date = h->keys[1];
    EXPECT_EQ(date.flags, kKeyDuplicates);
    ASSERT_EQ(date.componentCount, 2u);
    EXPECT_EQ(date.components[0].field, &h->fields[1]);
    // Only a negative component number sets descending, so this first component was declared as
    // -2, the second field, and the next one as plain 1.
    EXPECT_EQ(date.components[0].descending, 1u);
    EXPECT_EQ(date.components[1].field, &h->fields[0]);
    // The third key has the index attribute and no components, which is what adds the runtime bit.
    EXPECT_EQ(h->keys[2].flags, kKeyIndex | kKeyRuntimeIndex);
    EXPECT_EQ(h->keys[2].componentCount, 0u);

    ASSERT_EQ(h->memoCount, 1u);
    const MemoInfo& m = h->memos[0];
    EXPECT_STREQ(m.name, "SER:NOTES");
    EXPECT_EQ(m.size, 100u);
    EXPECT_EQ(m.flags, kMemoNoConversion);
    ASSERT_NE(m.buffer, nullptr);
    // The buffer is compared over its full 100 bytes with an explicit length, because it is filled
    // with blanks and has no terminating null.
    EXPECT_EQ(std::string(m.buffer, 100), std::string(100, ' '));
    EXPECT_EQ(test::Copy(t.memo(0).buffer), m.buffer);
    EXPECT_EQ(test::Copy(t.memo(0).memoInfo), &h->memos[0]);
}

TEST(BuildHandle, AnIndexKeyWithComponentsIsNotARuntimeIndex) {
    TestTable t;
    MakeSermonTable(t);
    // This becomes the fourth key, keys[3], after the three of the sermon table. Its single
    // component keeps kKeyRuntimeIndex off, giving 0x20 | 0x02 | 0x10 = 0x32.
    t.AddKey("SER:INDEX", ZVL_KEY_INDEX | ZVL_KEY_EXCLUDE_BLANK | 0x10, {1});
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    EXPECT_EQ(t.handle()->keys[3].flags, kKeyIndex | kKeyExcludeBlank | kKeyCarried10);
}

TEST(BuildHandle, OverlaysAndOverlayGroups) {
    // A entry overlays when its offset is not above the largest offset seen
    // so far in its list. After A (0) and C (10): B at 0 with an unstored
    // type and HUGE at 4 with an over-long text overlay; the group G at 2
    // overlays, and so do its members whatever they hold; D at 14 is above
    // everything before it and is not an overlay.
    TestTable t;
    FieldListBytes f;
    // The overlaying fields break rules that would otherwise fail the build: HUGE is longer than
    // 64000 bytes, G1 has an unstored type, and G2 has five dimensions where kMaxDimensions is 4.
    // The build can succeed only if these checks are skipped for overlays and for members of an
    // overlaying group.
    f.Text(0, "T:A", 10)
        .Scalar(10, "T:C", ZVL_TYPE_LONG)
        .Scalar(0, "T:B", 4)
        .Text(4, "T:HUGE", 70000)
        .Group(2, "T:G")
        .Scalar(0, "T:G1", 14)
        .Scalar(8, "T:G2", ZVL_TYPE_LONG, {1, 1, 1, 1, 1})
        .End()
        .Scalar(14, "T:D", ZVL_TYPE_LONG)
        .End();
    t.SetFields(f, 18);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    ASSERT_EQ(h->fieldCount, 8u);
    // One value per entry in stream order, with the group before its members: A, C, B, HUGE, G,
    // G1, G2, D. B, HUGE and G lie at 0, 4 and 2, none above the 10 reached by C, while D at 14 is
    // above it.
    const uint32_t overlay[] = {0, 0, 1, 1, 1, 1, 1, 0};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(h->fields[i].overlay, overlay[i]) << h->fields[i].name;
    EXPECT_EQ(h->fields[4].size, 12u);  // G: G1 (8) + G2 (4), its own list's running size
    // Member offsets are declared relative to the group, so G at 2 turns 0 and 8 into record
    // offsets 2 and 10.
    EXPECT_EQ(h->fields[5].offset, 2u);
    EXPECT_EQ(h->fields[6].offset, 10u);
    EXPECT_EQ(h->fields[7].index, 7u);
}

TEST(BuildHandle, AFieldAboveEveryEarlierOffsetIsNotAnOverlay) {
    // HUGE starts inside A but above its offset: it is not an overlay, so its
    // length is refused; the same goes for an unstored type.
    TestTable t;
    t.SetFields(FieldListBytes().Text(0, "T:A", 10).Text(2, "T:HUGE", 70000).End(), 10);
    EXPECT_EQ(BuildHandle(t.decl()), 47);
    // The same declaration can be built again straight away because the failed build above has put
    // its driver-object field back to zero.
    t.SetFields(FieldListBytes().Text(0, "T:A", 10).Scalar(2, "T:B", 5).End(), 10);
    EXPECT_EQ(BuildHandle(t.decl()), 79);
    EXPECT_EQ(t.handle(), nullptr);
}

TEST(BuildHandle, AnEmptyFieldListHasNoFields) {
    TestTable t;
    // A list holding just its end is valid, unlike a missing list, which gives 75 in the table of
    // bad declarations below.
    t.SetFields(FieldListBytes().End(), 0);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    EXPECT_EQ(t.handle()->fieldCount, 0u);
    EXPECT_EQ(t.handle()->fields, nullptr);
}

// Each case builds the sermon table, then spoils it one way.
struct BadDeclaration {
    // Also the source of the case's test name, so each description must stay unique once its
    // punctuation and spaces have become underscores.
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each one
    // works only on the table it is handed.
    void (*spoil)(TestTable&);
    int32_t error;
};

// Replaces the field list and record length. FillHandle reads the fields before the keys, so an
// error in the new list is returned before any key component is looked up in it.
void Fields(TestTable& t, const FieldListBytes& f, uint32_t length = 100) { t.SetFields(f, length); }

// Key cases name the sermon fields by number: 2 is SER:DATE, 6 the array SER:VERSES, 7 SER:COST,
// the last one, and 8 is therefore one too many.
const BadDeclaration kBadDeclarations[] = {
    {"record over 64000", [](TestTable& t) { t.raw().recordLength = 64001; }, 47},
    {"stream not opened by a group byte",
     [](TestTable& t) {
         // A well-formed list is built first and only its opening byte is changed, so nothing else
         // in the stream can cause the error.
         std::vector<uint8_t> b = FieldListBytes().Scalar(0, "A", 1).End().bytes();
         b[0] = ZVL_FL_ENTRY;
         t.SetFieldBytes(b);
     },
     75},
    {"no field list at all", [](TestTable& t) { t.RemoveFieldList(); }, 75},
    {"entry byte other than 0x18",
     [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 1).Byte(0x19).End()); }, 75},
    {"type code never listed", [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 12).End()); }, 79},
    {"type code never listed, even as an overlay",
     [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 6).Scalar(0, "B", 27).End()); }, 79},
    {"unstored type 4", [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 4).End()); }, 79},
    {"unstored type 5", [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 5).End()); }, 79},
    {"unstored type 11", [](TestTable& t) { Fields(t, FieldListBytes().Decimal(0, "A", 4, 2, 11).End()); }, 79},
    {"unstored type 13", [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 13).End()); }, 79},
    {"unstored type 14", [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 14).End()); }, 79},
    {"unstored type in a group that does not overlay",
     [](TestTable& t) {
         // G at 4 lies above A at 0, so it is not an overlay and the type of its member is
         // checked. Compare G1 in OverlaysAndOverlayGroups, which passes because its group
         // overlays.
         Fields(t, FieldListBytes().Scalar(0, "A", 6).Group(4, "G").Scalar(0, "G1", 13).End().End());
     },
     79},
    {"text over 64000", [](TestTable& t) { Fields(t, FieldListBytes().Text(0, "A", 64001).End()); }, 47},
    {"cstring over 64000",
     [](TestTable& t) { Fields(t, FieldListBytes().Text(0, "A", 64001, "", ZVL_TYPE_CSTRING).End()); }, 47},
    {"five dimensions",
     [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 1, {1, 1, 1, 1, 2}).End()); }, 47},
    {"size beyond 32 bits",
     [](TestTable& t) { Fields(t, FieldListBytes().Scalar(0, "A", 9, {65536, 65536}).End()); }, 47},
    {"more than 240 keys",
     [](TestTable& t) {
         // With the three sermon keys this makes 241, one over kMaxKeys. ReadKeys refuses the
         // count before it allocates the array or reads a key.
         for (int i = 0; i < 238; ++i) t.AddKey("K", 0, {1});
     },
     47},
    {"key component is an array", [](TestTable& t) { t.AddKey("K", 0, {6}); }, 75},
    {"array component in an early key, later keys fine",
     [](TestTable& t) {
         // The fault is in the first added key and the one after it is sound, so this shows that
         // reading on does not lose the remembered error. The minus sign does not matter: -6 still
         // names the array.
         t.AddKey("K", 0, {-6});
         t.AddKey("L", 0, {2});
     },
     75},
    {"key component 0", [](TestTable& t) { t.AddKey("K", 0, {0}); }, 75},
    {"key component beyond the last field", [](TestTable& t) { t.AddKey("K", 0, {8}); }, 75},
    {"key component past the record end",
     [](TestTable& t) {
         // SER:COST starts at 59 and needs 4 bytes, so it ends at 63, past the shortened record of
         // 60. Field number and element count are both acceptable, which leaves the record end as
         // the only reason to refuse.
         t.AddKey("K", 0, {7});
         t.raw().recordLength = 60;
     },
     75},
    {"key with components but no array",
     [](TestTable& t) { t.AddKey("K", 0, {1}).components = nullptr; }, 75},
    {"memo over 64000", [](TestTable& t) { t.AddMemo("M", 0, 64001); }, 47},
};

class BadDeclarationTest : public ::testing::TestWithParam<BadDeclaration> {};

TEST_P(BadDeclarationTest, FailsWithItsCodeAndLeavesNoHandle) {
    TestTable t;
    MakeSermonTable(t);
    // Spoiling comes after the sermon table is complete and before the build, so a case can add to
    // the declaration or overwrite parts of it.
    GetParam().spoil(t);
    ZvlDeclaration* d = t.decl();
    EXPECT_EQ(BuildHandle(d), GetParam().error);
    EXPECT_EQ(test::Copy(d->driverObject), nullptr);
    // Several key cases fail only after earlier keys have stored their descriptor in their blocks,
    // so this loop checks that DiscardHandle took those pointers back.
    for (uint8_t i = 0; i < d->keyCount; ++i) EXPECT_EQ(test::Copy(d->keys[i]->keyInfo), nullptr);
    for (uint8_t i = 0; i < d->memoCount; ++i) {
        EXPECT_EQ(test::Copy(d->memos[i]->memoInfo), nullptr);
        EXPECT_EQ(test::Copy(d->memos[i]->buffer), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDeclarationTest, ::testing::ValuesIn(kBadDeclarations),
                         [](const auto& tp) {
                             // Googletest accepts only letters, digits and underscores in
                             // parameter names, so "record over 64000" becomes record_over_64000.
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             std::string n;
                             for (const char* c = tp.param.what; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST(BuildHandle, EveryFailedAllocationGivesEightAndLeavesNothing) {
    TestTable t;
    MakeSermonTable(t);
    // An owner is added so that its copy is one of the allocations made to fail; a null string
    // would be skipped without allocating.
    t.raw().owner = {"secret", 6};
    ZvlDeclaration* d = t.decl();
    int failures = 0;
    // Each round fails one allocation later than the round before, until a build gets through.
    // Rebuilding the same declaration also relies on every failed round having left it as it was.
    for (int nth = 1;; ++nth) {
        FailAllocationForTesting(nth);
        int32_t error = BuildHandle(d);
        // The setting is reset before anything is checked, so that it cannot reach allocations
        // made outside BuildHandle.
        FailAllocationForTesting(0);
        if (error == 0) break;
        ++failures;
        EXPECT_EQ(error, 8) << "allocation " << nth;
        EXPECT_EQ(test::Copy(d->driverObject), nullptr);
        EXPECT_EQ(test::Copy(t.key(0).keyInfo), nullptr);
        EXPECT_EQ(test::Copy(t.memo(0).buffer), nullptr);
        // Ends the loop if the build never succeeds, for example because an error remains that has
        // nothing to do with the failed allocation.
        ASSERT_LT(nth, 100);
    }
    // Handle, name and owner, field array, 7 names, 1 picture, key array, 6 key
    // strings, 2 component arrays, memo array, 2 memo strings, memo buffer.
    EXPECT_EQ(failures, 25);
    // The loop was left on a successful build, so the handle must now be in place.
    EXPECT_NE(test::Copy(d->driverObject), nullptr);
}

TEST(DiscardHandle, ClearsWhatTheDriverStoredInTheBlocks) {
    TestTable t;
    MakeSermonTable(t);
    ZvlDeclaration* d = t.decl();
    ASSERT_EQ(BuildHandle(d), 0);
    DiscardHandle(d);
    EXPECT_EQ(test::Copy(d->driverObject), nullptr);
    EXPECT_EQ(test::Copy(t.key(0).keyInfo), nullptr);
    EXPECT_EQ(test::Copy(t.memo(0).memoInfo), nullptr);
    EXPECT_EQ(test::Copy(t.memo(0).buffer), nullptr);
    // The first call zeroed the driver-object field, so this one returns before it touches any
    // freed memory.
    DiscardHandle(d);  // nothing left to discard
    EXPECT_EQ(test::Copy(d->driverObject), nullptr);
}

}  // namespace
}  // namespace zvl
