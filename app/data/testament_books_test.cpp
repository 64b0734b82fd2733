// A fresh catalogue's Testament tables hold the canon's 39 and 27 books; a
// table that already exists, even an empty one, is never touched.
#include "data/testament_books.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "data/bible_canon.h"
#include "data/sermon_catalogue_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

class TestamentBooks : public ::testing::Test {
protected:
    // The book names of a table in its key order.
    static std::vector<std::string> Books(TableId id) {
        const CatalogueTable& t = Table(id);
        std::vector<std::string> names;
        EXPECT_EQ(Tes_FILE_SETkey(t.declaration, t.keys[0]), 0);
        while (Tes_FILE_NEXT(t.declaration) == 0) {
            std::string s(static_cast<const char*>(t.record), 25);
            names.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
        }
        return names;
    }

    test_catalogue::ScratchFolder folder_{"sarnovax-testament"};
};

TEST_F(TestamentBooks, NewTablesHoldTheBooksOfTheirTestament) {
    for (auto [id, first, count] : {std::tuple{TableId::OldTest, 0, 39}, std::tuple{TableId::NewTest, 39, 27}}) {
        OpenTable(id);
        const std::vector<std::string> names = Books(id);
        Tes_FILE_CLOSE(Table(id).declaration);
        std::set<std::string> expected;
        for (int i = first; i < first + count; ++i) expected.insert(BibleBookAt(i).name);
        EXPECT_EQ(names.size(), static_cast<size_t>(count));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
        // Opened again, the table is not filled a second time.
        OpenTable(id);
        EXPECT_EQ(Tes_FILE_RECORDS(Table(id).declaration), count);
        Tes_FILE_CLOSE(Table(id).declaration);
    }
}

TEST_F(TestamentBooks, AnExistingTableIsNeverTouched) {
    // One table with the user's own spelling, one created empty.
    ASSERT_EQ(Tes_FILE_CREATE(&oldTestFile), 0);
    ASSERT_EQ(Tes_FILE_OPEN(&oldTestFile, kOpenReadWriteShared), 0);
    std::memset(oldTestRecord.oldTestBook, ' ', sizeof oldTestRecord.oldTestBook);
    std::memcpy(oldTestRecord.oldTestBook, "PSALM", 5);
    ASSERT_EQ(Tes_FILE_ADDf(&oldTestFile), 0);
    Tes_FILE_CLOSE(&oldTestFile);
    ASSERT_EQ(Tes_FILE_CREATE(&newTestFile), 0);

    OpenTable(TableId::OldTest);
    EXPECT_EQ(Books(TableId::OldTest), std::vector<std::string>{"PSALM"});
    Tes_FILE_CLOSE(&oldTestFile);
    OpenTable(TableId::NewTest);
    EXPECT_EQ(Tes_FILE_RECORDS(&newTestFile), 0);
    Tes_FILE_CLOSE(&newTestFile);
}

}  // namespace
}  // namespace sarnovax
