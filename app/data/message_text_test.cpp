// Composed messages: values fill the template's places in any order, are
// never read as places themselves, and a place without a value stays as
// written. (Without translations loaded the template is its own text; the
// German catalogue is tried in translations_gui_test.cpp.)
#include "data/message_text.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

TEST(MessageText, FillsThePlacesWithTheValuesAsTheyAre) {
    struct Case {
        const char* text;
        std::initializer_list<std::string_view> values;
        const char* expected;
    };
    const Case cases[] = {
        {"%1 has %2 chapters: there is no chapter %3.", {"Jude", "1", "2"}, "Jude has 1 chapters: there is no chapter 2."},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1 or %2", {"%2", "100%"}, "%2 or 100%"},
        {"%1 and %3", {"x"}, "x and %3"},
        {"100% sure, %", {}, "100% sure, %"},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(c.text, c.values), c.expected) << c.text;
}

}  // namespace
}  // namespace sarnovax
