// The passage reader over a table of what people type: every book form,
// ordinals, dashes, ranges, one-chapter books, and input it must refuse
// with a message naming the part it could not read.
#include "data/passage_parser.h"

#include <gtest/gtest.h>

#include "data/bible_canon.h"

namespace sarnovax {
namespace {

// A parsed passage as "Book c1:v1-c2:v2" (verse 0: chapter start or end).
std::string Fields(const Passage& p) {
    // Puts the catalogue's own book name in front, so a row checks which book was recognised
    // however it was typed: "Ro 8:28-39" must come out as "Romans 8:28-8:39". Zero verses are
    // printed as they stand. This keeps a whole chapter ("8:0-8:0") distinct from one with its
    // verses spelled out, and "Rom 8:28ff" gives "8:28-8:0", where the last 0 means the chapter's
    // end and not a range running backwards.
    return BibleBookAt(p.book).name + " " + std::to_string(p.chapter1) + ":" + std::to_string(p.verse1) + "-" +
           std::to_string(p.chapter2) + ":" + std::to_string(p.verse2);
}

struct Case {
    const char* input;
    // The fields of the passage, or "!" and a part of the message.
    const char* expected;
};

// Rows are independent, so their order matters only to the reader. In the en dash row the literal
// is split before "7" because a hex escape takes in every hex digit that follows, and "\x937"
// would be one escape too large for a char. "Rom 8:39f" stays at verse 39 because Romans 8 has no
// verse 40 to go on to. "Jo 3" must list every book it could mean and not pick one.
const Case kCases[] = {
    // Names and abbreviations, case and stops ignored.
    {"Romans 8", "Romans 8:0-8:0"},
    {"romans 8", "Romans 8:0-8:0"},
    {"ROMANS 8:28", "Romans 8:28-8:28"},
    {"Rom 8:28", "Romans 8:28-8:28"},
    {"Rom. 8:28", "Romans 8:28-8:28"},
    {"Ro 8:28-39", "Romans 8:28-8:39"},
    {"Rm 8", "Romans 8:0-8:0"},
    {"Gen 1:1", "Genesis 1:1-1:1"},
    {"Gn 50", "Genesis 50:0-50:0"},
    {"Ex 20:1-17", "Exodus 20:1-20:17"},
    {"Deut 6:4", "Deuteronomy 6:4-6:4"},
    {"Ps 23", "Psalms 23:0-23:0"},
    {"Psalm 119:105", "Psalms 119:105-119:105"},
    {"Psa 119:176", "Psalms 119:176-119:176"},
    {"Prov 3:5-6", "Proverbs 3:5-3:6"},
    {"Eccl 3:1", "Ecclesiastes 3:1-3:1"},
    {"Song of Songs 2", "Song of Solomon 2:0-2:0"},
    {"Song of Solomon 2:4", "Song of Solomon 2:4-2:4"},
    {"Isa 53", "Isaiah 53:0-53:0"},
    {"Is 40:31", "Isaiah 40:31-40:31"},
    {"Jer 29:11", "Jeremiah 29:11-29:11"},
    {"Ezek 37:1-14", "Ezekiel 37:1-37:14"},
    {"Matt 5:3-12", "Matthew 5:3-5:12"},
    {"Mt 28:19", "Matthew 28:19-28:19"},
    {"Mk 1:1", "Mark 1:1-1:1"},
    {"Lk 15:11-32", "Luke 15:11-15:32"},
    {"Jn 3:16", "John 3:16-3:16"},
    {"John 3:16-4:2", "John 3:16-4:2"},
    {"Acts 2", "Acts 2:0-2:0"},
    {"Phil 4:13", "Philippians 4:13-4:13"},
    {"Philem 1:4", "Philemon 1:4-1:4"},
    {"Heb 11:1", "Hebrews 11:1-11:1"},
    {"Rev 21:1-22:5", "Revelation 21:1-22:5"},
    {"Revelations 3:20", "Revelation 3:20-3:20"},
    // The unique start of a name.
    {"Genes 3", "Genesis 3:0-3:0"},
    {"Philip 2:5-11", "Philippians 2:5-2:11"},
    // Ordinals.
    {"1 Cor 13:4-7", "1 Corinthians 13:4-13:7"},
    {"1 Cor 13:4\xE2\x80\x93" "7", "1 Corinthians 13:4-13:7"},       // en dash
    {"1 Cor 13:4 \xE2\x80\x94 7", "1 Corinthians 13:4-13:7"},        // em dash with blanks
    {"1Co 13", "1 Corinthians 13:0-13:0"},
    {"1co13", "1 Corinthians 13:0-13:0"},
    {"I Corinthians 15:55", "1 Corinthians 15:55-15:55"},
    {"First Corinthians 1:18", "1 Corinthians 1:18-1:18"},
    {"1st Cor 2:9", "1 Corinthians 2:9-2:9"},
    {"II Cor 5:17", "2 Corinthians 5:17-5:17"},
    {"2 Sam 7", "2 Samuel 7:0-7:0"},
    {"III John 4", "3 John 1:4-1:4"},
    {"3 Jn 2", "3 John 1:2-1:2"},
    {"Second Timothy 3:16", "2 Timothy 3:16-3:16"},
    {"1 Kgs 19:12", "1 Kings 19:12-19:12"},
    {"1 Thess 5:16-18", "1 Thessalonians 5:16-5:18"},
    {"1 Jn 1:9", "1 John 1:9-1:9"},
    {"1 Pet 5:7", "1 Peter 5:7-5:7"},
    // Ranges and other separators.
    {"Rom 8-9", "Romans 8:0-9:0"},
    {"Rom 8 - 9", "Romans 8:0-9:0"},
    {"Rom 8:28 to 39", "Romans 8:28-8:39"},
    {"Rom 8.28", "Romans 8:28-8:28"},
    {"Rom 8 v 28", "Romans 8:28-8:28"},
    {"Rom 8:28a", "Romans 8:28-8:28"},
    {"Rom 8:28f", "Romans 8:28-8:29"},
    {"Rom 8:28ff", "Romans 8:28-8:0"},
    {"Rom 8:39f", "Romans 8:39-8:39"},
    {"Rom 8-9:5", "Romans 8:0-9:5"},
    {"  Rom 8:28  ", "Romans 8:28-8:28"},
    {"Rom 8:28.", "Romans 8:28-8:28"},
    // Whole books and books of one chapter.
    {"Romans", "Romans 1:0-16:0"},
    {"Jude 3", "Jude 1:3-1:3"},
    {"Jude 3-5", "Jude 1:3-1:5"},
    {"Jude 1:3", "Jude 1:3-1:3"},
    {"Obad 15", "Obadiah 1:15-1:15"},
    {"Philemon", "Philemon 1:0-1:0"},
    // What cannot be read.
    {"", "!Type a passage"},
    {"   ", "!Type a passage"},
    {"8:28", "!has no book name"},
    {"Hezekiah 3", "!No book of the Bible is called \"Hezekiah\""},
    {"Jo 3", "!could be Joshua, Job, Joel, Jonah or John"},
    {"Phi 2", "!could be Philippians or Philemon"},
    {"4 John 1", "!No book of the Bible"},
    {"Rom 17", "!Romans has 16 chapters: there is no chapter 17"},
    {"Rom 8:40", "!Romans 8 has 39 verses: there is no verse 40"},
    {"Rom 8:0", "!There is no verse 0"},
    {"Rom 0", "!there is no chapter 0"},
    {"Jude 2:1", "!Jude has only one chapter"},
    {"Jude 26", "!Jude has 25 verses"},
    {"Rom 8:39-28", "!ends before it begins"},
    {"Rom 9-8", "!ends before it begins"},
    {"Rom 8:x", "!Could not read \"8:x\" after \"Romans\""},
    {"Rom 8:28-", "!Could not read"},
    {"Rom 8:28-39-40", "!Could not read \"-40\""},
    {"Rom 8:28, 31", "!find one passage at a time"},
    {"Rom 8:28 and more", "!Could not read \"and more\""},
    {"Rom 99999999", "!Could not read"},
};

TEST(PassageParser, ReadsTheUsualFormsAndNamesWhatItCannotRead) {
    // A floor checked at compile time, not an exact count: rows can be added freely, but cutting
    // the table below 60 stops the build.
    static_assert(std::size(kCases) >= 60);
    for (const Case& c : kCases) {
        // The checks below are the same source lines for every row, so a failure needs the input
        // beside it to show which row broke.
        SCOPED_TRACE(c.input);
        const PassageParse r = ParsePassage(c.input);
        const std::string expected = c.expected;
        // An empty expected string would be read as a passage: index 0 of an empty std::string is
        // the null character, not '!'.
        if (expected[0] == '!') {
            EXPECT_FALSE(r.ok);
            // Drops the '!' and looks for the rest anywhere in the message, with letter case
            // counting, so a row may quote just the telling part, as "!has no book name" does. An
            // empty message fails here too.
            EXPECT_NE(r.error.find(expected.substr(1)), std::string::npos) << r.error;
        } else {
            // ASSERT, unlike EXPECT, leaves the test at once, so the fields of a failed parse are
            // never compared and the rows after it do not run.
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(Fields(r.passage), expected);
        }
    }
}

// Takes each input through ParsePassage and then FormatPassage, so the two must agree on what a
// zero verse and a one-chapter book mean. "Rom 8:28ff" is held with an end verse of 0 and must be
// written "Romans 8:28-39"; "Jude 3" is held as chapter 1, verse 3 and is written without the
// chapter.
TEST(PassageParser, WritesBackWhatItRead) {
    const struct {
        const char* input;
        const char* written;
    } cases[] = {
        {"rom 8:28-39", "Romans 8:28-39"}, {"Ro 8", "Romans 8"},           {"Rom 8-9", "Romans 8-9"},
        {"jn 3:16-4:2", "John 3:16-4:2"},  {"Jude 3", "Jude 3"},           {"Jude 3-5", "Jude 3-5"},
        {"Romans", "Romans"},              {"Rom 8:28ff", "Romans 8:28-39"}, {"Ps 23:1", "Psalms 23:1"},
    };
    for (const auto& c : cases) {
        const PassageParse r = ParsePassage(c.input);
        ASSERT_TRUE(r.ok) << c.input << ": " << r.error;
        // The whole text must match here, unlike the partial match used for messages.
        EXPECT_EQ(FormatPassage(r.passage), c.written) << c.input;
    }
}

}  // namespace
}  // namespace sarnovax
