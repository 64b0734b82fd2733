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
#include "data/sermon_catalogue_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "tsrun_file_statements.h"
#include "tsrun_picture.h"

namespace sarnovax {
namespace {

using namespace test_catalogue;

class PassageFinder : public ::testing::Test {
protected:
    void SetUp() override {
        for (TableId t : kPassageTables) AcquireTable(t);
        StoreTestCatalogue();
    }
    void TearDown() override {
        for (TableId t : kPassageTables) ReleaseTable(t);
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

    ScratchFolder folder_{"sarnovax-passage"};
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
