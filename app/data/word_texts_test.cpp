// The texts a word search looks in, kept from one search to the next: what
// is kept is what the tables hold, and a commit by this program or by
// another, or a file put back from a backup, makes the next search read the
// tables again.
#include "data/word_texts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "data/sermon_catalogue_test_support.h"
#include "data/table_service.h"

namespace sarnovax {
namespace {

using namespace test_catalogue;
using Text = std::tuple<std::string, std::string, WordPlace, int32_t>;

struct Collected {
    std::vector<Text> texts;
    WordTextsOutcome outcome;
    bool Holds(const std::string& text) const {
        for (const auto& t : texts)
            if (std::get<1>(t) == text) return true;
        return false;
    }
};

Collected Collect() {
    Collected c;
    c.outcome = EachWordText([&c](const WordText& t) {
        c.texts.emplace_back(std::string(t.title), std::string(t.text), t.place, t.date);
    });
    EXPECT_EQ(c.outcome.error, 0);
    EXPECT_FALSE(c.outcome.cancelled);
    return c;
}

void AddComment(int sermon, const std::string& text) {
    ClearRecord(TableId::Comments);
    SetText(commentsRecord.title, sizeof commentsRecord.title, TitleOf(sermon));
    commentsRecord.date = DateOf(sermon) + 2;
    ASSERT_NE(comComments.buffer, nullptr);
    SetText(comComments.buffer, kCommentsMemoSize, text);
    ASSERT_EQ(Tes_FILE_ADDf(&commentsFile), 0) << Tes_ERROR();
}

// A catalogue of its own for each test: the tables are opened after any
// station the test forks.
class WordTexts : public ::testing::Test {
protected:
    void SetUp() override { SetWordTextBudget(kDefaultWordTextBudget); }
    void TearDown() override {
        if (open_)
            for (TableId t : kWordTables) ReleaseTable(t);
        SetWordTextBudget(kDefaultWordTextBudget);
    }
    void OpenCatalogue() {
        for (TableId t : kWordTables) AcquireTable(t);
        open_ = true;
        StoreTestCatalogue();
        StoreTestTexts();
    }
    ScratchFolder folder_{"sarnovax-word-texts"};
    bool open_ = false;
};

TEST_F(WordTexts, KeptTextsAreWhatTheTablesHoldUntilThisProgramCommits) {
    OpenCatalogue();
    const Collected read = Collect();
    EXPECT_FALSE(read.outcome.fromKept);
    EXPECT_TRUE(read.Holds("Paul wrote from Corinth to the church at Thessalonike."));
    EXPECT_TRUE(read.Holds("Bonhoeffer"));   // a used resource's author, through its resource
    // The sermons' own texts last, with their dates; the others without.
    const auto own = std::find_if(read.texts.begin(), read.texts.end(),
                                  [](const Text& t) { return IsSermonsOwn(std::get<2>(t)); });
    ASSERT_NE(own, read.texts.end());
    for (auto t = read.texts.begin(); t != read.texts.end(); ++t) {
        const auto& [title, text, place, date] = *t;
        EXPECT_EQ(IsSermonsOwn(place), t >= own) << text;
        EXPECT_EQ(date, IsSermonsOwn(place) ? DateOf(std::stoi(title.substr(7))) : 0) << text;
    }
    const Collected kept = Collect();
    EXPECT_TRUE(kept.outcome.fromKept);
    EXPECT_EQ(kept.texts, read.texts);

    AddComment(3, "A note on Habakkuk.");
    const Collected after = Collect();
    EXPECT_FALSE(after.outcome.fromKept);
    EXPECT_TRUE(after.Holds("A note on Habakkuk."));
    EXPECT_EQ(after.texts.size(), read.texts.size() + 1);
    EXPECT_TRUE(Collect().outcome.fromKept);
}

// What the find window does when it opens, before anything is typed.
TEST_F(WordTexts, KeepingReadsOnlyWhenTheKeptTextsAreOutOfDate) {
    OpenCatalogue();
    const WordTextsOutcome first = KeepWordTexts();
    EXPECT_FALSE(first.fromKept);
    EXPECT_TRUE(first.keptNow);
    EXPECT_TRUE(KeepWordTexts().fromKept);
    EXPECT_TRUE(Collect().outcome.fromKept);
    AddComment(2, "After the window opened.");
    EXPECT_FALSE(KeepWordTexts().fromKept);
    const Collected after = Collect();
    EXPECT_TRUE(after.outcome.fromKept);
    EXPECT_TRUE(after.Holds("After the window opened."));
}

TEST_F(WordTexts, AnotherStationsCommitIsSeen) {
    int order[2], done[2];
    ASSERT_EQ(pipe(order), 0);
    ASSERT_EQ(pipe(done), 0);
    // Forked before this process opens a table: a child sharing open files
    // would share their locks, and would not be another station.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        if (read(order[0], &go, 1) != 1) _exit(2);
        AcquireTable(TableId::Comments);
        ClearRecord(TableId::Comments);
        SetText(commentsRecord.title, sizeof commentsRecord.title, TitleOf(9));
        SetText(comComments.buffer, kCommentsMemoSize, "Written at the other desk: Obadiah.");
        const int32_t added = Tes_FILE_ADDf(&commentsFile);
        ReleaseTable(TableId::Comments);
        const char result = added == 0 ? 'y' : 'n';
        _exit(write(done[1], &result, 1) == 1 ? 0 : 3);
    }
    OpenCatalogue();
    ASSERT_FALSE(Collect().outcome.fromKept);
    ASSERT_TRUE(Collect().outcome.fromKept);
    ASSERT_EQ(write(order[1], "g", 1), 1);
    char result = 0;
    ASSERT_EQ(read(done[0], &result, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(result, 'y');
    const Collected after = Collect();
    EXPECT_FALSE(after.outcome.fromKept);
    EXPECT_TRUE(after.Holds("Written at the other desk: Obadiah."));
    for (int fd : {order[0], order[1], done[0], done[1]}) close(fd);
}

// A backup put back in place can carry the very change count the kept texts
// were read at; the file is another one all the same.
TEST_F(WordTexts, AFilePutBackFromABackupIsReadAgain) {
    namespace fs = std::filesystem;
    OpenCatalogue();
    ReleaseTable(TableId::Comments);
    fs::copy_file("comments.dat", "comments.backup");
    AcquireTable(TableId::Comments);
    AddComment(5, "Only in the live file.");
    EXPECT_TRUE(Collect().Holds("Only in the live file."));
    ASSERT_TRUE(Collect().outcome.fromKept);

    // Put the backup back and make one change to it: the same count again.
    ReleaseTable(TableId::Comments);
    fs::rename("comments.backup", "comments.dat");
    AcquireTable(TableId::Comments);
    AddComment(5, "Only in the backup.");
    const Collected after = Collect();
    EXPECT_FALSE(after.outcome.fromKept);
    EXPECT_TRUE(after.Holds("Only in the backup."));
    EXPECT_FALSE(after.Holds("Only in the live file."));
}

// While kept texts are handed on, a procedure the search's progress lets
// run may start a search of its own that drops or replaces them.
TEST_F(WordTexts, TextsDroppedWhileHandedOnAreHandedOnWhole) {
    OpenCatalogue();
    const Collected read = Collect();
    Collected seen;
    seen.outcome = EachWordText([&](const WordText& t) {
        if (seen.texts.empty()) DropKeptWordTexts();
        seen.texts.emplace_back(std::string(t.title), std::string(t.text), t.place, t.date);
    });
    EXPECT_TRUE(seen.outcome.fromKept);
    EXPECT_EQ(seen.texts, read.texts);
    EXPECT_FALSE(Collect().outcome.fromKept);
}

TEST_F(WordTexts, TextsBeyondTheBudgetAreNotKept) {
    OpenCatalogue();
    const Collected all = Collect();
    SetWordTextBudget(1000);   // far less than thirty sermons' texts
    const Collected first = Collect(), second = Collect();
    EXPECT_FALSE(first.outcome.fromKept);
    EXPECT_FALSE(second.outcome.fromKept);
    EXPECT_EQ(second.texts, all.texts);
}

}  // namespace
}  // namespace sarnovax
