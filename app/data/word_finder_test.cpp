// FindByWords over real data files: words and phrases in every text of a
// sermon (title, theme, occasion, comment memos, reference books, resource
// titles and authors), case and accents ignored, every term required, title
// hits first, context shown; and a search that is cancelled stops. Each
// search is made from the tables and again from the texts kept by the
// search before it (word_texts.h).
#include "data/word_finder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/sermon_catalogue_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"

namespace sarnovax {
namespace {

using namespace test_catalogue;
using Titles = std::vector<std::string>;

class WordFinder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder("sarnovax-words");
        for (TableId t : kWordTables) AcquireTable(t);
        StoreTestCatalogue();
        StoreTestTexts();
    }
    static void TearDownTestSuite() {
        for (TableId t : kWordTables) ReleaseTable(t);
        delete folder_;
    }
    // Every search reads the tables: nothing is kept.
    void SetUp() override { SetWordTextBudget(0); }
    void TearDown() override { SetWordTextBudget(kDefaultWordTextBudget); }
    static Titles Find(const char* query) {
        Titles out;
        for (const SermonHit& h : FindByWords(query).hits) out.push_back(h.title);
        return out;
    }
    static inline ScratchFolder* folder_ = nullptr;
};

// true: every search finds from the texts a search before it kept.
class EveryWordFinder : public WordFinder, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) return WordFinder::SetUp();
        SetWordTextBudget(kDefaultWordTextBudget);
        ASSERT_FALSE(EachWordText(Ignore).fromKept);
    }
    // The test's searches all found from the texts kept at its start.
    void TearDown() override {
        if (GetParam()) {
            EXPECT_TRUE(EachWordText(Ignore).fromKept);
        }
        WordFinder::TearDown();
    }
    static void Ignore(const WordText&) {}
};
INSTANTIATE_TEST_SUITE_P(ReadOrKept, EveryWordFinder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "FromKeptTexts" : "FromTheTables"; });

TEST(FoldedTerm, IsFoundInTheTextAsStoredWhereverItBegins) {
    constexpr size_t none = std::string_view::npos;
    const struct {
        const char* text;
        const char* term;
        size_t at;
    } cases[] = {
        {"Zerubbabel", "zerubbabel", 0},          // the whole text
        {"the Caf\xC9 talk", "cafe", 4},           // case and accent inside
        {"ending in gr\xE2" "ce", "grace", 10},    // at the very end
        {"\xC9lan", "elan", 0},                    // an accented first letter
        {"aaab", "aab", 1},                        // a partial match before the match
        {"abcabd", "abd", 3},
        {"xyzXYZ", "zx", 2},
        {"ab", "b", 1},                            // a one-letter term
        {"abc", "abcd", none},                     // longer than the text
        {"", "a", none},
        {"gracious", "grace", none},
    };
    for (const auto& c : cases) EXPECT_EQ(FindFoldedTerm(c.text, c.term), c.at) << c.text << " / " << c.term;
}

TEST_F(WordFinder, QueryTermsAreWordsAndQuotedPhrasesFolded) {
    EXPECT_EQ(QueryTerms("Grace  \"Living WATER\" caf\xE9"), (std::vector<std::string>{"grace", "living water", "cafe"}));
    EXPECT_EQ(QueryTerms("  "), std::vector<std::string>{});
    EXPECT_EQ(FoldText("\xC9GLISE \xE0 Z\xFCrich"), "eglise a zurich");
}

TEST_P(EveryWordFinder, FindsAWordThatOnlyACommentMemoHolds) {
    const WordHits r = FindByWords("thessalonike");
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].title, "Sermon 07");
    EXPECT_EQ(r.hits[0].matched, "Comment: ...wrote from Corinth to the church at Thessalonike.");
    EXPECT_EQ(r.error, 0);
}

TEST_P(EveryWordFinder, IgnoresCaseAndAccentsAndNeedsEveryTerm) {
    EXPECT_EQ(Find("CAFE"), Titles{"Sermon 21"});
    EXPECT_EQ(Find("caf\xC9"), Titles{"Sermon 21"});
    EXPECT_EQ(Find("Thessalonike corinth"), Titles{"Sermon 07"});
    EXPECT_EQ(Find("Thessalonike grace"), Titles{});
    EXPECT_EQ(Find("\"church at thessalonike\""), Titles{"Sermon 07"});
    EXPECT_EQ(Find("\"thessalonike church\""), Titles{});
    EXPECT_EQ(Find("\"listened well\"").size(), 30u);
}

TEST_P(EveryWordFinder, ReachesReferencesResourcesAndTheSermonsOwnFields) {
    EXPECT_EQ(Find("bonhoeffer"), Titles{"Sermon 12"});       // a used resource's author
    EXPECT_EQ(Find("discipleship"), Titles{"Sermon 12"});     // its title
    EXPECT_EQ(Find("isaiah"), Titles{"Sermon 19"});           // a reference's book
    EXPECT_EQ(Find("\"theme 27\""), Titles{"Sermon 27"});
    EXPECT_EQ(Find("easter").size(), 10u);                     // every third sermon's occasion
}

TEST_P(EveryWordFinder, TitleHitsComeBeforeCommentHits) {
    const WordHits r = FindByWords("\"sermon 05\"");
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.hits[0].title, "Sermon 05");
    EXPECT_EQ(r.hits[0].matched, "Title: Sermon 05");
    EXPECT_EQ(r.hits[1].title, "Sermon 04");
    // Among equals, the latest first.
    const Titles easter = Find("easter");
    ASSERT_EQ(easter.size(), 10u);
    EXPECT_EQ(easter.front(), "Sermon 03");
    EXPECT_EQ(easter.back(), "Sermon 30");
}

// What lets the find window go on finding as the user types after a first
// search that had to read every table.
TEST_F(WordFinder, ASearchThatReadAndKeptTheTextsSaysSo) {
    EXPECT_FALSE(FindByWords("listened").keptForNext);   // nothing may be kept
    SetWordTextBudget(kDefaultWordTextBudget);
    EXPECT_TRUE(FindByWords("listened").keptForNext);
    EXPECT_FALSE(FindByWords("congregation").keptForNext);   // found from what was kept
}

TEST_F(WordFinder, ACancelledSearchStops) {
    int calls = 0;
    const WordHits r = FindByWords("listened", [&](int done, int total) {
        EXPECT_LE(done, total);
        ++calls;
        return false;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.hits.empty());   // stopped before the sermons, which come last
}

}  // namespace
}  // namespace sarnovax
