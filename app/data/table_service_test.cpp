// OpenTable's repairs and endings, and the counted use of tables, with a
// stand-in driver behind the sermon table's declaration and the standard
// messages answered by the test.
#include "table_service.h"

#include "fake_driver_test_support.h"
#include "standard_messages.h"
#include "tsrun_expr.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace sarnovax {
namespace {

// Thrown in place of ending the program, so that a test can see the halt text and carry on. The
// fixture puts a fake driver behind sermonFile and installs a message seam: Show records each
// message and hands back the next scripted answer, and Halt throws this type, which Open catches.
// The first test runs OpenTable against scripted driver errors and compares operations, messages
// and halt text; the second follows the use count through acquire and release.
struct Halted {
    std::string text;
};

struct Seen {
    std::vector<int> messages;
    std::vector<std::string> texts;
    std::deque<int32_t> answers;  // the user's answers, in order (default: OK)
};
// The seam takes plain function pointers, which carry no context, so Show reaches the running
// test's record through this pointer. SetUp must set it before any message is shown.
Seen* seen = nullptr;

int32_t Show(const StandardMessage& m) {
    seen->messages.push_back(m.id);
    seen->texts.push_back(m.text);
    if (seen->answers.empty()) return 1;
    int32_t a = seen->answers.front();
    seen->answers.pop_front();
    return a;
}
// The seam's halt must not return; throwing unwinds out of OpenTable at the point where the
// program would have ended.
void Halt(const char* text) { throw Halted{text}; }
const MessageSeam kSeam = {&Show, &Halt};

enum : int32_t { kOpen = 25, kCreate = 10, kBuild = 3, kClose = 7 };

class TableService : public ::testing::Test {
protected:
    void SetUp() override {
        savedEntry = sermonFile.driverEntry;
        // The declaration is global, so its real entry is saved first and put back in TearDown.
        sermonFile.driverEntry = reinterpret_cast<void*>(&fake::Entry);
        fake::current = &driver;
        seen = &what;
        SetMessageSeam(&kSeam);
        Tes_clearerror();
    }
    // Tables still held after a failed test are released first, while the fake driver is in place,
    // because the last release sends a close through the declaration.
    void TearDown() override {
        while (TableUseCount(TableId::Sermon) > 0) ReleaseTable(TableId::Sermon);
        SetMessageSeam(nullptr);
        sermonFile.driverEntry = savedEntry;
        fake::current = nullptr;
        seen = nullptr;
    }
    // Runs OpenTable; the halt text, or "" when it returned.
    std::string Open() {
        try {
            OpenTable(TableId::Sermon);
        } catch (const Halted& h) {
            return h.text;
        }
        return "";
    }

    void* savedEntry = nullptr;
    fake::Driver driver;
    Seen what;
};

struct Case {
    const char* name;
    // One error code per OPEN call: {46, 0} makes the first open report a bad key and the one
    // after the rebuild succeed.
    std::vector<int32_t> openErrors;  // first, second OPEN
    int32_t createError, buildError;
    std::deque<int32_t> answers;
    std::vector<int32_t> operations;
    std::vector<int> messages;
    std::string halt;
};

TEST_F(TableService, OpenTableRepairsWhatItCanAndEndsTheProgramOtherwise) {
    // Answers to message 2, the only question OpenTable asks.
    const int32_t yes = 2, no = 4;
    const std::vector<Case> cases = {
        {"opened", {0}, 0, 0, {}, {kOpen}, {}, ""},
        {"already open", {52}, 0, 0, {}, {kOpen}, {}, ""},
        {"missing: created and opened", {2, 0}, 0, 0, {}, {kOpen, kCreate, kOpen}, {}, ""},
        {"missing: create fails", {2}, 5, 0, {}, {kOpen, kCreate}, {4}, "File Creation Error!"},
        {"missing: created, open fails", {2, 5}, 0, 0, {}, {kOpen, kCreate, kOpen}, {5},
         "File Creation Error!"},
        {"invalid file", {47}, 0, 0, {}, {kOpen}, {1}, "Invalid File!"},
        {"bad key, rebuilt", {46, 0}, 0, 0, {yes}, {kOpen, kBuild, kOpen}, {2}, ""},
        {"bad key, rebuild refused", {46}, 0, 0, {no}, {kOpen}, {2}, "Invalid Key!"},
        {"bad key, rebuild fails", {46}, 0, 40, {yes}, {kOpen, kBuild}, {2, 3},
         "Error Rebuilding Key!"},
        {"bad key, rebuilt, open fails", {46, 5}, 0, 0, {yes}, {kOpen, kBuild, kOpen}, {2, 30},
         "Disk Error"},
        {"other error", {5}, 0, 0, {}, {kOpen}, {30}, "Disk Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Driver and record start afresh for each case, so that calls and messages from the
        // previous row are not counted.
        driver = fake::Driver();
        what = Seen();
        what.answers = c.answers;
        driver.On(&sermonFile, kOpen).sequence = c.openErrors;
        driver.On(&sermonFile, kCreate).error = c.createError;
        driver.On(&sermonFile, kBuild).error = c.buildError;
        EXPECT_EQ(Open(), c.halt);
        EXPECT_EQ(driver.Operations(), c.operations);
        EXPECT_EQ(what.messages, c.messages);
        for (const fake::Call& call : driver.calls) {
            if (call.operation == kOpen) {
                // Holds for the reopen after a create or rebuild too, not just for the first
                // attempt.
                EXPECT_EQ(call.slots[0], kOpenReadWriteShared);
            }
        }
        for (const std::string& text : what.texts)
            if (text.find("sermon.dat") == std::string::npos) ADD_FAILURE() << text;
    }
}

TEST_F(TableService, TheFirstAcquireOpensAndTheLastReleaseCloses) {
    AcquireTable(TableId::Sermon);
    AcquireTable(TableId::Sermon);
    EXPECT_EQ(TableUseCount(TableId::Sermon), 2);
    // The second acquire only raised the count; the driver saw a single open.
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{kOpen}));

    // While acquired, filters can name the table's fields.
    TesParsed* p = Tes_ParseCString("SER:Title = ''");
    EXPECT_EQ(Tes_AnnotateParsed(p, nullptr), 0);

    ReleaseTable(TableId::Sermon);
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{kOpen}));
    ReleaseTable(TableId::Sermon);
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{kOpen, kClose}));
    EXPECT_EQ(TableUseCount(TableId::Sermon), 0);
    // The same parsed expression no longer resolves, because the last release also removed the
    // field names.
    EXPECT_EQ(Tes_AnnotateParsed(p, nullptr), TES_EXPR_UNKNOWN);
    Tes_FreeParsed(p);

    // A release too many changes nothing.
    ReleaseTable(TableId::Sermon);
    EXPECT_EQ(TableUseCount(TableId::Sermon), 0);
    // Still just the open and the close: a release at count 0 returns before it reaches the
    // driver.
    EXPECT_EQ(driver.calls.size(), 2u);
}

}  // namespace
}  // namespace sarnovax
