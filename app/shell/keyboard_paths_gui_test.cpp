// The keyboard paths through the catalogue's windows. Every window, opened
// as a user opens it (the frame, each list, each list in select mode, each
// form for an insert, the About window, the tester's form): no two controls
// shown together answer one access key; a collision is named with its
// window, tab or menu, the key and the controls' texts, so that whoever adds
// a control sees what it collides with. And in the forms whose declarations
// list controls away from their places, prompts reach the control beside
// them and Tab goes as the controls lie.
#include "forms/form_member.h"
#include "shell/catalogue_procedures.h"
#include "shell/main_frame.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

void RunMain(void*) { Main(); }

// A procedure called with a request, as a list calls a form or a form a lookup.
struct Call {
    const char* procedure;
    int32_t request;
};
std::atomic<const Call*> pending{nullptr};

void RunCall(void*) {
    const Call* call = pending.load();
    CallRequest = call->request;
    if (const Procedure p = FindProcedure(call->procedure)) p();
}

// The window the started procedure opened, once it waits for the user.
TesWindow NewWindow(const std::vector<TesWindow>& before) {
    TesWindow found = 0;
    t::waitUntil([&] {
        for (TesWindow w : t::openWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) found = w;
        return found != 0;
    });
    if (found != 0) t::waitForIdle(found);
    return found;
}

class AccessKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root() = fs::temp_directory_path() / ("sarnovax-access-keys-" + std::to_string(getpid()));
        fs::create_directories(root() / "config");
        setenv("SARNOVAX_CONFIG_DIR", (root() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root() / "xdg").c_str(), 1);
        t::startGui();
        RegisterCatalogueProcedures();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(root(), ignored);
    }
    static fs::path& root() {
        static fs::path dir;
        return dir;
    }
    void TearDown() override { EXPECT_TRUE(t::closeEverything()); }

    void Check(TesWindow window, const std::string& what) {
        ASSERT_NE(window, 0) << what << " opened no window";
        for (const QString& c : t::accessKeyCollisions(window)) collisions.push_back(c.toStdString());
    }
    std::vector<std::string> collisions;
};

TEST_F(AccessKeys, NoTwoControlsOfAWindowShareOne) {
    ASSERT_EQ(Tes_START(RunMain, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
    const TesWindow frame = t::findWindow("MAIN$APPFRAME");
    ASSERT_TRUE(t::waitForIdle(frame));
    Check(frame, "the frame");

    std::vector<Call> calls = {{"Browsesermon", 0},     {"BrowseOccassions", 0}, {"BrowseMiscBooks", 0},
                               {"UpdateOldTest", 0},    {"UpdateNewTest", 0},    {"BrowseOccassions", 4},
                               {"BrowseMiscBooks", 4},  {"UpdateOldTest", 4},    {"UpdateNewTest", 4},
                               {"AboutSplash", 0},      {"BetaTesting", 0}};
    for (const FormMember& m : FormMembers()) calls.push_back({m.procedure, 1});
    for (const Call& call : calls) {
        ASSERT_NE(FindProcedure(call.procedure), nullptr) << call.procedure << " is not registered";
        SCOPED_TRACE(std::string(call.procedure) + " with request " + std::to_string(call.request));
        const std::vector<TesWindow> before = t::openWindows();
        pending = &call;
        ASSERT_EQ(Tes_START(RunCall, nullptr, 50000), 0);
        const TesWindow w = NewWindow(before);
        Check(w, call.procedure);
        if (w == 0) continue;
        t::closeByUser(w);
        ASSERT_TRUE(t::waitUntil([&] { return t::openWindows().size() == before.size(); }))
            << call.procedure << "'s window did not close";
    }
    std::string all;
    for (const std::string& c : collisions) all += "\n  " + c;
    EXPECT_TRUE(collisions.empty()) << "access keys answered by two controls:" << all;
}

// Where each of the given controls comes in the window's Tab order.
std::vector<int> TabPlaces(TesWindow w, const std::vector<int>& fields) {
    std::vector<QWidget*> chain;
    QWidget* start = t::control(w, fields[0]);
    start = start->focusProxy() ? start->focusProxy() : start;
    QWidget* at = start;
    do {
        chain.push_back(at);
        at = at->nextInFocusChain();
    } while (at != nullptr && at != start && chain.size() < 500);
    std::vector<int> places;
    for (int f : fields) {
        QWidget* c = t::control(w, f);
        QWidget* target = c && c->focusProxy() ? c->focusProxy() : c;
        places.push_back(static_cast<int>(std::find(chain.begin(), chain.end(), target) - chain.begin()));
    }
    return places;
}

TesWindow OpenForm(const Call& call) {
    const std::vector<TesWindow> before = t::openWindows();
    pending = &call;
    EXPECT_EQ(Tes_START(RunCall, nullptr, 50000), 0);
    return NewWindow(before);
}

TEST_F(AccessKeys, PromptsAndTabFollowWhereTheControlsLie) {
    // The sermon form declares File Name between the Theme prompt and its
    // entry: each prompt still reaches the entry beside it.
    static const Call sermon{"Updatesermon", 1};
    const TesWindow s = OpenForm(sermon);
    ASSERT_NE(s, 0);
    enum { kThemePrompt = 10, kFileName = 11, kFileNamePrompt = 12, kTheme = 13 };
    EXPECT_EQ(qobject_cast<QLabel*>(t::control(s, kThemePrompt))->buddy(), t::control(s, kTheme));
    EXPECT_EQ(qobject_cast<QLabel*>(t::control(s, kFileNamePrompt))->buddy(), t::control(s, kFileName));
    t::closeByUser(s);
    ASSERT_TRUE(t::waitUntil([&] { return t::openWindows().empty(); }));

    // Tab goes as the controls lie: the New Testament reference declares its
    // from-chapter last, the resource form its ISBN (lowest) before the
    // publisher.
    struct Order {
        Call call;
        std::vector<int> fields;  // in the order they lie
    };
    static const Order orders[] = {
        {{"UpdateVerseNewTest", 1}, {15, 9, 14, 13}},  // chapter, verse, to chapter, to verse
        {{"UpdateMiscBook", 1}, {7, 9, 14, 10}},       // title, author, publisher, ISBN
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.call.procedure);
        const TesWindow w = OpenForm(o.call);
        ASSERT_NE(w, 0);
        const std::vector<int> places = TabPlaces(w, o.fields);
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end()))
            << "places in the Tab order: " << ::testing::PrintToString(places);
        t::closeByUser(w);
        ASSERT_TRUE(t::waitUntil([&] { return t::openWindows().empty(); }));
    }
}

// Escape leaves the dialogs and forms as their close buttons do.
TEST_F(AccessKeys, EscapeLeavesDialogsAndForms) {
    static const Call calls[] = {{"AboutSplash", 0}, {"BetaTesting", 0}, {"Updatesermon", 1},
                                 {"UpdateOccassions", 1}, {"BrowseOccassions", 4}};
    for (const Call& call : calls) {
        SCOPED_TRACE(call.procedure);
        const TesWindow w = OpenForm(call);
        ASSERT_NE(w, 0);
        QWidget* focus = t::topWidget(w)->focusWidget();
        t::key(focus ? focus : t::topWidget(w), Qt::Key_Escape);
        EXPECT_TRUE(t::waitUntil([&] { return t::openWindows().empty(); })) << "still open after Escape";
        t::closeEverything();
    }
}

}  // namespace
}  // namespace sarnovax
