// The messages the catalogue composes (a passage it cannot read, what a
// search found, a filter refused), in the program's language.
//
// Contract
//   Job:     Message translates a message's template through the window
//            layer's translations (Tes_Translate: the same catalogue the
//            declared texts are shown from) and fills in its values: %1 is
//            the first, %2 the second, up to %9. Values are put in as they
//            are, never read as templates. DateText writes a date as the
//            catalogue shows it.
//   Owns:    nothing
//   Threads: any procedure thread
//   Codes:   none: a template without a translation is used as it is
#ifndef SARNOVAX_MESSAGE_TEXT_H
#define SARNOVAX_MESSAGE_TEXT_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sarnovax {

std::string Message(const char* text, std::initializer_list<std::string_view> values = {});

// A day number as the catalogue shows dates (picture @d2, 12/31/2020); ""
// for 0 (no date).
std::string DateText(int32_t day);

}  // namespace sarnovax

#endif
