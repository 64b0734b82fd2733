// The geometry rules over a window and a store kept in memory.
#include "common/window_geometry.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace sarnovax {
namespace {

// Checks number parsing, the restore rules and the save order of window geometry without opening a
// window. The fake window keeps its state in plain members and logs each move and state change;
// the fake store keeps values under "section/key" and logs the keys written. The tests then
// compare the final state and, where order matters, these logs. Each case starts from new fakes,
// so no state passes from one to the next.
struct FakeWindow : GeometryWindow {
    bool max = false;
    bool canResize = true;
    // The starting placement. The restore cases expect exactly these numbers when nothing is
    // applied, and the save test expects them as text, so a change here must be made there too.
    Placement normal{10, 20, 300, 200};
    std::vector<std::string> calls;
    bool maximized() override { return max; }
    void setMaximized(bool on) override {
        calls.push_back(on ? "maximize" : "restore");
        max = on;
    }
    bool resizable() override { return canResize; }
    Placement placement() override { return normal; }
    void place(const Placement& p) override {
        calls.push_back("place");
        normal = p;
    }
};

// Reading a key that was not stored gives an empty text, as the interface asks. order holds bare
// keys without their section.
struct FakeStore : GeometryStore {
    std::map<std::string, std::string> values;  // "section/key"
    std::vector<std::string> order;
    std::string read(const std::string& s, const std::string& k) override {
        auto it = values.find(s + "/" + k);
        return it == values.end() ? "" : it->second;
    }
    void write(const std::string& s, const std::string& k, const std::string& v) override {
        values[s + "/" + k] = v;
        order.push_back(k);
    }
};

// Fills section "Main", the one the restore cases ask for. A null argument leaves its key out
// altogether, which differs from storing "0".
FakeStore storeWith(const char* max, const char* x, const char* y, const char* w, const char* h) {
    FakeStore s;
    auto put = [&](const char* k, const char* v) {
        // Writes to values directly, not through write, so order stays empty and can show whether
        // restoring wrote anything.
        if (v) s.values[std::string("Main/") + k] = v;
    };
    put("Maximize", max);
    put("XPosit", x);
    put("YPosit", y);
    put("Width", w);
    put("Height", h);
    return s;
}

// The cases cover blanks around a number, truncation toward zero on both sides (12.9 gives 12,
// -7.8 gives -7), trailing letters, an exponent, and a value too large for an int32_t.
TEST(GeometryNumber, TextToTruncatedInteger) {
    struct {
        const char* text;
        int32_t expected;
    } cases[] = {{"", 0}, {"120", 120}, {" 42 ", 42}, {"12.9", 12}, {"-7.8", -7}, {"abc", 0}, {"5px", 0},
                 {"1e2", 100}, {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(GeometryNumber(c.text), c.expected) << '"' << c.text << '"';
}

// An expected placement of {10, 20, 300, 200} means that the stored one was not applied. The
// maximised state is judged apart from it: a y of 0 skips the placement but still maximises, while
// an x of 0 stops both.
TEST(RestoreGeometry, Rules) {
    struct Case {
        const char* name;
        const char *max, *x, *y, *w, *h;
        bool startMaximized, resizable;
        Placement expected;
        bool expectedMaximized;
    } cases[] = {
        {"nothing stored", nullptr, nullptr, nullptr, nullptr, nullptr, false, true, {10, 20, 300, 200}, false},
        {"full placement", "No", "30", "40", "250", "150", false, true, {30, 40, 250, 150}, false},
        {"placement then maximised", "Yes", "30", "40", "250", "150", false, true, {30, 40, 250, 150}, true},
        {"x of 0 restores nothing, not even maximised", "Yes", "0", "40", "250", "150", false, true,
         {10, 20, 300, 200}, false},
        {"y of 0 skips placement but keeps the maximised state", "Yes", "30", "0", "250", "150", false, true,
         {10, 20, 300, 200}, true},
        {"zero width skips placement", "No", "30", "40", "0", "150", false, true, {10, 20, 300, 200}, false},
        {"non-resizable keeps its size", "No", "30", "40", "999", "888", false, false, {30, 40, 300, 200}, false},
        {"non-resizable ignores a zero size", "No", "30", "40", "0", "0", false, false, {30, 40, 300, 200}, false},
        {"already maximised: only the state", "No", "30", "40", "250", "150", true, true, {10, 20, 300, 200},
         false},
        {"non-numeric x counts as missing", "Yes", "left", "40", "250", "150", false, true, {10, 20, 300, 200},
         false},
        {"fractional values truncate", "No", "30.7", "40.2", "250.9", "150.1", false, true, {30, 40, 250, 150},
         false},
    };
    // The case name is added to each check, since all cases fail on the same source lines.
    for (const Case& c : cases) {
        FakeWindow w;
        w.max = c.startMaximized;
        w.canResize = c.resizable;
        FakeStore s = storeWith(c.max, c.x, c.y, c.w, c.h);
        RestoreGeometry(w, s, "Main");
        EXPECT_EQ(w.normal.x, c.expected.x) << c.name;
        EXPECT_EQ(w.normal.y, c.expected.y) << c.name;
        EXPECT_EQ(w.normal.width, c.expected.width) << c.name;
        EXPECT_EQ(w.normal.height, c.expected.height) << c.name;
        EXPECT_EQ(w.max, c.expectedMaximized) << c.name;
        EXPECT_TRUE(s.order.empty()) << c.name << ": restoring writes nothing";
    }
}

TEST(SaveGeometry, WritesNormalPlacementInOrder) {
    // Runs from both starting states: the stored text must follow the state, while the window must
    // end up not maximised either way.
    for (bool maximized : {false, true}) {
        FakeWindow w;
        w.max = maximized;
        FakeStore s;
        SaveGeometry(w, s, "Browsesermon");
        // Compares the whole list, so an extra, missing or reordered write fails the test.
        EXPECT_EQ(s.order, (std::vector<std::string>{"Maximize", "XPosit", "YPosit", "Width", "Height"}));
        EXPECT_EQ(s.values["Browsesermon/Maximize"], maximized ? "Yes" : "No");
        EXPECT_EQ(s.values["Browsesermon/XPosit"], "10");
        EXPECT_EQ(s.values["Browsesermon/YPosit"], "20");
        EXPECT_EQ(s.values["Browsesermon/Width"], "300");
        EXPECT_EQ(s.values["Browsesermon/Height"], "200");
        EXPECT_FALSE(w.max) << "the window is restored before its placement is read";
    }
}

TEST(SaveGeometry, RoundTripThroughRestore) {
    FakeWindow first;
    first.normal = {55, 66, 320, 180};
    // Starts maximised to show that "Yes" is stored although saving itself takes the window out of
    // that state.
    first.max = true;
    FakeStore s;
    SaveGeometry(first, s, "Main");
    FakeWindow second;
    RestoreGeometry(second, s, "Main");
    EXPECT_EQ(second.normal.x, 55);
    EXPECT_EQ(second.normal.height, 180);
    EXPECT_TRUE(second.max);
    // The order matters: the placement has to be set while the window is still normal, and only
    // then is it maximised.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"place", "maximize"}));
}

}  // namespace
}  // namespace sarnovax
