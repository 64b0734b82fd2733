// Parsing list format texts and popup menu texts.
#include "list_format.h"
#include "popup_items.h"

#include <gtest/gtest.h>

namespace tsrun {
namespace {

// Feeds format texts and popup texts straight to the two parsers and compares the resulting
// structs field by field, with no window or GUI involved. The format tests go from flat columns
// over bracketed groups and defaults to texts that must be refused; the last test covers popup
// numbering. Sizes are checked with ASSERT so that a wrong count ends a test before an element is
// indexed.
TEST(ListFormat, ColumnsWithWidthsAlignmentMarksHeadersAndPictures) {
    ListFormat f;
    ASSERT_TRUE(parseListFormat(
        "100L|M~Title~@s50@46C|M~Date~@d2@100C|M~Occasion~@s30@100L|M~Theme~@s30@48L|M~File Name~@s12@"
        "40L|M~Disk Number~@n10@",
        f));
    ASSERT_EQ(f.columns.size(), 6u);
    EXPECT_FALSE(f.hasGroupHeaders());
    // Only the fields that differ from column to column are listed; the border and resize marks
    // and the missing group are alike for all six and are checked in the loop.
    struct {
        int width;
        char align;
        const char* header;
        const char* picture;
    } expected[] = {{100, 'L', "Title", "s50"},     {46, 'C', "Date", "d2"},
                    {100, 'C', "Occasion", "s30"},  {100, 'L', "Theme", "s30"},
                    {48, 'L', "File Name", "s12"},  {40, 'L', "Disk Number", "n10"}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(f.columns[i].width, expected[i].width) << i;
        EXPECT_EQ(f.columns[i].align, expected[i].align) << i;
        EXPECT_EQ(f.columns[i].header, expected[i].header) << i;
        EXPECT_EQ(f.columns[i].picture, expected[i].picture) << i;
        EXPECT_TRUE(f.columns[i].rightBorder && f.columns[i].resizable) << i;
        EXPECT_EQ(f.columns[i].group, -1);
    }
}

TEST(ListFormat, GroupedHeaders) {
    ListFormat f;
    ASSERT_TRUE(parseListFormat(
        "100L|M~Book~@s25@[27C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~From~[33C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~To~",
        f));
    ASSERT_EQ(f.columns.size(), 5u);
    ASSERT_EQ(f.groups.size(), 2u);
    // Column indexes run on through the brackets: Book is 0, the From pair 1 and 2, the To pair 3
    // and 4.
    EXPECT_EQ(f.groups[0].first, 1);
    EXPECT_EQ(f.groups[0].count, 2);
    EXPECT_EQ(f.groups[0].header, "From");
    EXPECT_TRUE(f.groups[0].rightBorder && f.groups[0].resizable);
    EXPECT_EQ(f.groups[1].first, 3);
    EXPECT_EQ(f.groups[1].header, "To");
    EXPECT_EQ(f.columns[0].group, -1);
    EXPECT_EQ(f.columns[2].group, 0);
    EXPECT_EQ(f.columns[3].width, 33);
    EXPECT_EQ(f.columns[4].picture, "n6");
    EXPECT_EQ(f.columns[4].group, 1);
}

TEST(ListFormat, PlainColumnsAndIndent) {
    ListFormat f;
    ASSERT_TRUE(parseListFormat("80L(2)~Name~30R", f));
    ASSERT_EQ(f.columns.size(), 2u);
    EXPECT_EQ(f.columns[0].indent, 2);
    EXPECT_FALSE(f.columns[0].rightBorder);
    EXPECT_FALSE(f.columns[0].resizable);
    EXPECT_EQ(f.columns[1].align, 'R');
    // "30R" ends with the text and has no header, so the default stays.
    EXPECT_EQ(f.columns[1].header, "");
}

TEST(ListFormat, MalformedTextsAreRefused) {
    // In order: header not closed, picture not closed, no width, group not closed, indent not
    // closed.
    for (const char* bad : {"100L~Title", "100L~T~@s50", "L~T~", "[40L~a~", "40L(3~x~"}) {
        ListFormat f;
        EXPECT_FALSE(parseListFormat(bad, f)) << bad;
    }
}

TEST(PopupItems, NumbersSkipSeparatorsAndTildeDisables) {
    std::vector<PopupItem> items = parsePopupItems("&Insert|~View/&Change|~&Delete|-|~&Select");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "&Insert");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].text, "View/&Change");
    EXPECT_FALSE(items[1].enabled);
    EXPECT_TRUE(items[3].separator);
    // The separator takes no number, so the piece after it goes on from 3 to 4.
    EXPECT_EQ(items[3].number, 0);
    EXPECT_EQ(items[4].number, 4);
    EXPECT_FALSE(items[4].enabled);
    EXPECT_EQ(parsePopupItems("&Insert|&Change|&Delete").back().number, 3);
    EXPECT_TRUE(parsePopupItems("").empty());
}

}  // namespace
}  // namespace tsrun
