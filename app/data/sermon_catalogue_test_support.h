// Test support: a small catalogue in real data files, thirty sermons with
// Old and New Testament references in the spellings users type, comments
// and resources, for the find and filter tests of every layer. The tables
// must be open (acquired) when StoreTestCatalogue runs.
//
// Contract
//   Job:     a small catalogue of thirty sermons in real data files, for find
//            and filter tests
//   Owns:    the records it stores (in the test's data folder)
//   Threads: the test's own thread
//   Codes:   none; a failed store fails the test
#ifndef SARNOVAX_SERMON_CATALOGUE_TEST_SUPPORT_H
#define SARNOVAX_SERMON_CATALOGUE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/bible_canon.h"
#include "data/catalogue_tables.h"
#include "data/standard_messages.h"
#include "tsrun_file_statements.h"
#include "tsrun_picture.h"

namespace sarnovax::test_catalogue {

// A standard message or a halt fails the test: the catalogues here are sound.
inline int32_t FailOnMessage(const StandardMessage& m) {
    ADD_FAILURE() << "message " << m.id << ": " << m.text;
    return 1;
}
inline void FailOnHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
inline const MessageSeam kFailOnMessages = {&FailOnMessage, &FailOnHalt};

// A scratch folder of this process, the current directory while it lives,
// with messages failing the test; removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : home_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        SetMessageSeam(&kFailOnMessages);
    }
    ~ScratchFolder() {
        SetMessageSeam(nullptr);
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path home_, dir_;
};

inline void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

inline void SetPacked(uint8_t* field, size_t size, int value) {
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
    int number;                 // "Sermon 01" ...
    std::vector<Ref> refs;
};

// References users left, Romans 8:28 among them in every usual spelling.
inline const std::vector<Sermon> kSermons = {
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

inline std::string TitleOf(int n) {
    char t[16];
    std::snprintf(t, sizeof t, "Sermon %02d", n);
    return t;
}

// Sermon n: given on 2020-01-(31 - n) (later numbers earlier in time), its
// occasion "Easter" for every third sermon, else "Sunday"; theme "Theme n".
inline int32_t DateOf(int n) { return Tes_DateToDay(2020, 1, 31 - n); }
inline std::string OccasionOf(int n) { return n % 3 == 0 ? "Easter" : "Sunday"; }

// Comments: one on every sermon; sermon 07's second comment holds a word
// found nowhere else ("Thessalonike"), sermon 21's a word with an accent,
// sermon 04's the title of sermon 05.
inline std::string CommentOf(int n) {
    return "Notes on sermon " + std::to_string(n) + ": the congregation listened well.";
}

inline void StoreTestCatalogue() {
    for (int n = 1; n <= kSermonCount; ++n) {
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, TitleOf(n));
        sermonRecord.date = DateOf(n);
        SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, OccasionOf(n));
        SetText(sermonRecord.theme, sizeof sermonRecord.theme, "Theme " + std::to_string(n));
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

// Comments and resources, for the tables open too: Comments, MiscBook
// and UsedBooks.
inline void StoreTestTexts() {
    auto comment = [](int n, int32_t day, const std::string& text) {
        ClearRecord(TableId::Comments);
        SetText(commentsRecord.title, sizeof commentsRecord.title, TitleOf(n));
        commentsRecord.date = day;
        ASSERT_NE(comComments.buffer, nullptr);
        SetText(comComments.buffer, kCommentsMemoSize, text);
        ASSERT_EQ(Tes_FILE_ADDf(&commentsFile), 0) << Tes_ERROR();
    };
    for (int n = 1; n <= kSermonCount; ++n) comment(n, DateOf(n), CommentOf(n));
    comment(7, DateOf(7) + 1, "Paul wrote from Corinth to the church at Thessalonike.");
    comment(4, DateOf(4) + 1, "Compare sermon 05 on the same text.");
    comment(21, DateOf(21) + 1, "A word on the caf\xE9" " church.");
    ClearRecord(TableId::MiscBook);
    SetText(miscBookRecord.miscBook, sizeof miscBookRecord.miscBook, "The Cost of Discipleship");
    SetText(miscBookRecord.author, sizeof miscBookRecord.author, "Bonhoeffer");
    ASSERT_EQ(Tes_FILE_ADDf(&miscBookFile), 0) << Tes_ERROR();
    ClearRecord(TableId::UsedBooks);
    SetText(usedBooksRecord.title, sizeof usedBooksRecord.title, TitleOf(12));
    SetText(usedBooksRecord.book, sizeof usedBooksRecord.book, "The Cost of Discipleship");
    ASSERT_EQ(Tes_FILE_ADDf(&usedBooksFile), 0) << Tes_ERROR();
}

}  // namespace sarnovax::test_catalogue

#endif
