// Clearing record buffers and reading their fields by name in expressions.
#include "catalogue_tables.h"

#include "tsrun_expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sarnovax {
namespace {

// Drives clearing and binding through the global record buffers, with expressions as the reading
// side. A test writes raw bytes into a buffer and asks Holds, which parses, annotates, evaluates
// and frees one expression. Names are looked up at the annotate step, so an unbound field shows
// there as TES_EXPR_UNKNOWN while parsing still succeeds. Buffers and bindings outlive a single
// test, which is why the binding tests unbind at their end.
bool Holds(const char* text) {
    TesParsed* p = Tes_ParseCString(text);
    EXPECT_EQ(Tes_ExprError(p), 0) << Tes_ExprMessage(p);
    EXPECT_EQ(Tes_AnnotateParsed(p, nullptr), 0) << Tes_ExprMessage(p);
    int32_t truth = 0;
    EXPECT_EQ(Tes_EvalBool(p, &truth), 0);
    Tes_FreeParsed(p);
    return truth == 1;
}

// Fields have a fixed width and no terminator, so the rest must be blanks. The value must not be
// longer than size, since the copy goes by the value's own length.
void SetText(char* field, size_t size, const char* value) {
    std::memset(field, ' ', size);
    std::memcpy(field, value, std::strlen(value));
}

TEST(CatalogueRecords, ClearingSetsTextsToBlanksAndNumbersToZero) {
    // Filling the buffer with a byte that is neither blank nor zero makes a field that clearing
    // misses show up.
    std::memset(&sermonRecord, 'x', sizeof sermonRecord);
    ClearRecord(TableId::Sermon);
    EXPECT_EQ(std::string(sermonRecord.title, 50), std::string(50, ' '));
    EXPECT_EQ(std::string(sermonRecord.fileName, 250), std::string(250, ' '));
    int32_t date;
    // The date starts at offset 50, which is not a multiple of 4; memcpy reads it without needing
    // alignment.
    std::memcpy(&date, reinterpret_cast<char*>(&sermonRecord) + 50, 4);
    EXPECT_EQ(date, 0);
    for (uint8_t b : sermonRecord.diskNumber) EXPECT_EQ(b, 0);

    std::memset(&verseOldTestRecord, 0x55, sizeof verseOldTestRecord);
    ClearRecord(TableId::VerseOldTest);
    EXPECT_EQ(std::string(verseOldTestRecord.book, 25), std::string(25, ' '));
    for (uint8_t b : verseOldTestRecord.verse2) EXPECT_EQ(b, 0);
    // The shared layout: VerseNewTest's buffer is a different one.
    EXPECT_NE(Table(TableId::VerseOldTest).record, Table(TableId::VerseNewTest).record);
}

TEST(CatalogueRecords, BoundFieldsAreReadFromTheRecordBufferByName) {
    ASSERT_EQ(BindTableFields(TableId::Sermon, TES_BIND_THREAD), 0);
    ClearRecord(TableId::Sermon);
    SetText(sermonRecord.title, 50, "Advent Hope");
    const int32_t day = 80000;
    std::memcpy(reinterpret_cast<char*>(&sermonRecord) + 50, &day, 4);
    // The last of the five bytes holds the two lowest digits; the cleared bytes before it supply
    // the sign and the leading zeros.
    sermonRecord.diskNumber[4] = 0x12;  // packed 12
    EXPECT_TRUE(Holds("UPPER(SER:Title) = 'ADVENT HOPE' AND SER:DATE = 80000"));
    EXPECT_TRUE(Holds("SER:DISKNUMBER = 12"));
    SetText(sermonRecord.title, 50, "Easter");
    // The title changed after binding and nothing was bound again, so this holds only if the
    // evaluator reads the live buffer.
    EXPECT_FALSE(Holds("SER:TITLE = 'Advent Hope'"));
    UnbindTableFields(TableId::Sermon, TES_BIND_THREAD);
    TesParsed* p = Tes_ParseCString("SER:TITLE = ''");
    EXPECT_EQ(Tes_AnnotateParsed(p, nullptr), TES_EXPR_UNKNOWN);
    Tes_FreeParsed(p);
}

TEST(CatalogueRecords, TheCommentsMemoIsBoundOnceTheDriverHasItsBuffer) {
    // Binding succeeds here even though the memo has no buffer yet and is left out.
    ASSERT_EQ(BindTableFields(TableId::Comments, TES_BIND_THREAD), 0);
    TesParsed* p = Tes_ParseCString("COM:Comments = ''");
    EXPECT_EQ(Tes_AnnotateParsed(p, nullptr), TES_EXPR_UNKNOWN);
    Tes_FreeParsed(p);

    // NAME on the closed FILE makes the driver build its handle and memo buffer.
    intptr_t slots[3] = {0, 0, 0};
    ZARVELIN(23, &commentsFile, slots);
    Tes_ClearStringStack();
    char* memoBuffer = comComments.buffer;
    ASSERT_NE(memoBuffer, nullptr);
    // The second call finds the buffer set and adds the memo to the bindings.
    ASSERT_EQ(BindTableFields(TableId::Comments, TES_BIND_THREAD), 0);
    SetText(memoBuffer, kCommentsMemoSize, "Well received");
    SetText(commentsRecord.title, 50, "Advent Hope");
    // The title is compared with its trailing blanks in place, the memo after CLIP; both are
    // expected to match the short text.
    EXPECT_TRUE(Holds("CLIP(COM:Comments) = 'Well received' AND COM:TITLE = 'Advent Hope'"));
    // The memo's binding holds the buffer's address, so it is removed before the handle goes.
    UnbindTableFields(TableId::Comments, TES_BIND_THREAD);
    ZARVELIN(7, &commentsFile, slots);  // not open: 37, and the handle goes
    void* handle = commentsFile.driverObject;  // a copy: the block is packed
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace sarnovax
