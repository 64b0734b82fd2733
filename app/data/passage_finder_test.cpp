// FindByPassage over real data files: thirty sermons with Old and New
// Testament references in the spellings users type; a passage finds exactly
// the sermons whose references overlap it, in Bible order then date, and the
// record buffers of the tables it read are as they were.
#include "data/passage_finder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/bible_canon.h"
#include "data/passage_parser.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "tsrun_files.h"
#include "tsrun_picture.h"

namespace sarnovax {
namespace {

namespace fs = std::filesystem;

int32_t FailOnMessage(const StandardMessage& m) {
    ADD_FAILURE() << "message " << m.id << ": " << m.text;
    return 1;
}
void FailOnHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
const MessageSeam kSeam = {&FailOnMessage, &FailOnHalt};

void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

void SetPacked(uint8_t* field, size_t size, int value) {
    std::memset(field, 0, size);
    for (size_t nibble = size * 2 - 1; nibble >= 1 && value > 0; --nibble, value /= 10) {
        const uint8_t d = static_cast<uint8_t>(value % 10);
        field[nibble / 2] |= (nibble & 1) ? d : static_cast<uint8_t>(d << 4);
    }
}

struct Ref {
    const char* book;
    int c1, v1, c2, v2;
};

struct Sermon {
    int number;                 // "Sermon 01" ... ; date 2020-01-<number>
    std::vector<Ref> refs;
};

// References users left, Romans 8:28 among them in every usual spelling.
const std::vector<Sermon> kSermons = {
    {1, {{"Romans", 8, 28, 0, 0}}},                       // the verse
    {2, {{"ROMANS", 8, 28, 8, 39}}},                      // upper case, a range from it
    {3, {{"Rom.", 8, 0, 0, 0}}},                          // the whole chapter
    {4, {{"Romans", 8, 1, 8, 27}}},                       // stops just before
    {5, {{"Romans", 8, 29, 8, 39}}},                      // starts just after
    {6, {{"Romans", 7, 1, 8, 28}}},                       // across chapters, ends on it
    {7, {{"Romans", 9, 0, 0, 0}}},                        // the next chapter
    {8, {{"1 Corinthians", 8, 28, 0, 0}}},                // another book
    {9, {{"Psalms", 23, 0, 0, 0}, {"Romans", 8, 18, 8, 30}}},
    {10, {{"Genesis", 1, 1, 2, 3}}},
    {11, {{"romans", 1, 0, 16, 0}}},                      // the whole letter, chapter by chapter
    {12, {{"Romans", 0, 0, 0, 0}}},                       // the book without a chapter
    {13, {{"Revelation", 8, 28, 0, 0}}},
    {14, {{"Romans", 8, 28, 7, 1}}},                      // an end before the start: the start
    {15, {{"Romans", 8, 30, 7, 1}}},                      // the same, past the verse
    {16, {{"John", 3, 16, 0, 0}}},
    {17, {{"Rom", 8, 26, 8, 28}, {"Romans", 12, 1, 12, 2}}},
    {18, {{"Ro", 8, 31, 8, 39}}},
    {19, {{"Isaiah", 53, 0, 0, 0}}},
    {20, {{"Romans", 8, 0, 9, 0}}},
};

constexpr int kSermonCount = 30;

std::string TitleOf(int n) {
    char t[16];
    std::snprintf(t, sizeof t, "Sermon %02d", n);
    return t;
}

class PassageFinder : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("sarnovax-passage-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        SetMessageSeam(&kSeam);
        for (TableId t : kPassageTables) AcquireTable(t);
        for (int n = 1; n <= kSermonCount; ++n) {
            ClearRecord(TableId::Sermon);
            SetText(sermonRecord.title, sizeof sermonRecord.title, TitleOf(n));
            // Later sermons earlier in time, so date order differs from title order.
            sermonRecord.date = Tes_DateToDay(2020, 1, 31 - n);
            SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, "Sunday");
            ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << Tes_ERROR();
        }
        for (const Sermon& s : kSermons) {
            for (const Ref& r : s.refs) {
                const bool old = BookOfName(r.book) < kOldTestamentBookCount;
                VerseRecord& v = old ? verseOldTestRecord : verseNewTestRecord;
                ClearRecord(old ? TableId::VerseOldTest : TableId::VerseNewTest);
                SetText(v.title, sizeof v.title, TitleOf(s.number));
                SetText(v.book, sizeof v.book, r.book);
                SetPacked(v.chapter, sizeof v.chapter, r.c1);
                SetPacked(v.verse, sizeof v.verse, r.v1);
                SetPacked(v.chapter2, sizeof v.chapter2, r.c2);
                SetPacked(v.verse2, sizeof v.verse2, r.v2);
                ASSERT_EQ(Tes_FILE_ADDf(old ? &verseOldTestFile : &verseNewTestFile), 0) << Tes_ERROR();
            }
        }
        // A reference whose sermon is gone.
        ClearRecord(TableId::VerseNewTest);
        SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, "No Such Sermon");
        SetText(verseNewTestRecord.book, sizeof verseNewTestRecord.book, "Romans");
        SetPacked(verseNewTestRecord.chapter, 2, 8);
        ASSERT_EQ(Tes_FILE_ADDf(&verseNewTestFile), 0);
    }
    void TearDown() override {
        for (TableId t : kPassageTables) ReleaseTable(t);
        SetMessageSeam(nullptr);
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    static std::vector<std::string> Titles(const SermonHits& r) {
        std::vector<std::string> out;
        for (const SermonHit& h : r.hits) out.push_back(h.title);
        return out;
    }
    static SermonHits Find(const char* text) {
        const PassageParse p = ParsePassage(text);
        EXPECT_TRUE(p.ok) << p.error;
        return FindByPassage(p.passage);
    }

    fs::path home_, dir_;
};

TEST_F(PassageFinder, FindsExactlyTheSermonsWhoseReferencesOverlap) {
    const SermonHits r = Find("Rom 8:28");
    EXPECT_EQ(r.error, 0);
    // Bible order of the matching reference (whole book and chapter 1
    // first), then date (the higher number is the earlier date).
    EXPECT_EQ(Titles(r), (std::vector<std::string>{"Sermon 12", "Sermon 11", "Sermon 06", "Sermon 20",
                                                   "Sermon 03", "Sermon 09", "Sermon 17", "Sermon 14",
                                                   "Sermon 02", "Sermon 01"}));
    ASSERT_EQ(r.hits.size(), 10u);
    const SermonHit& two = r.hits[8];
    EXPECT_EQ(two.matched, "ROMANS 8:28-39");
    EXPECT_EQ(two.occasion, "Sunday");
    EXPECT_EQ(two.date, Tes_DateToDay(2020, 1, 29));
}

TEST_F(PassageFinder, ShowsEveryMatchingReferenceOfASermonOnce) {
    const SermonHits r = Find("Romans 8:31-12:1");
    std::string seventeen;
    for (const SermonHit& h : r.hits)
        if (h.title == "Sermon 17") seventeen = h.matched;
    EXPECT_EQ(seventeen, "Romans 12:1-2");   // 8:26-28 ends before the passage
    const SermonHits all = Find("Rom 8");
    for (const SermonHit& h : all.hits)
        if (h.title == "Sermon 17") {
            EXPECT_EQ(h.matched, "Rom 8:26-28");
        }
    EXPECT_EQ(all.hits.size(), 14u);
}

TEST_F(PassageFinder, OldTestamentAndOtherBooks) {
    EXPECT_EQ(Titles(Find("Ps 23:1")), std::vector<std::string>{"Sermon 09"});
    EXPECT_EQ(Titles(Find("Gen 2:1")), std::vector<std::string>{"Sermon 10"});
    EXPECT_EQ(Titles(Find("Gen 3")), std::vector<std::string>{});
    EXPECT_EQ(Titles(Find("1 Cor 8")), std::vector<std::string>{"Sermon 08"});
    EXPECT_EQ(Titles(Find("Jude 3")), std::vector<std::string>{});
}

TEST_F(PassageFinder, LeavesTheRecordBuffersAsTheyWere) {
    SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, "Typed into an open form");
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Another form's sermon");
    const VerseRecord before = verseNewTestRecord;
    const SermonRecord sermonBefore = sermonRecord;
    ASSERT_FALSE(Find("Rom 8:28").hits.empty());
    EXPECT_EQ(std::memcmp(&before, &verseNewTestRecord, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&sermonBefore, &sermonRecord, sizeof sermonBefore), 0);
}

}  // namespace
}  // namespace sarnovax
