// Shorthands for declaring the controls of the update forms' windows.
// Positions are dialog units; a width or height of 0 sizes the control from
// its content.
//
// Contract
//   Job:     shorthands for declaring the update forms' controls
//   Owns:    nothing: constant declarations
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_FORM_CONTROLS_H
#define SARNOVAX_FORM_CONTROLS_H

#include <cstddef>

#include "tsrun_window.h"

namespace sarnovax::form_controls {

constexpr TesControlDecl Sheet(int32_t field, int32_t x, int32_t y, int32_t w, int32_t h) {
    return {TES_CTL_SHEET, field, 0, x, y, w, h, nullptr, nullptr, nullptr, 0, 0};
}
constexpr TesControlDecl Tab(int32_t field, int32_t sheet, const char* text, const char* tip) {
    return {TES_CTL_TAB, field, sheet, 0, 0, 0, 0, text, nullptr, tip, 0, 0};
}
constexpr TesControlDecl Prompt(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                                int32_t h, const char* text, uint32_t flags = 0) {
    return {TES_CTL_PROMPT, field, parent, x, y, w, h, text, nullptr, nullptr, 0, flags};
}
constexpr TesControlDecl Entry(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                               int32_t h, const char* picture, const char* tip = nullptr,
                               uint32_t flags = 0) {
    return {TES_CTL_ENTRY, field, parent, x, y, w, h, nullptr, picture, tip, 0, flags};
}
constexpr TesControlDecl Spin(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                              int32_t h, const char* range) {
    return {TES_CTL_SPIN, field, parent, x, y, w, h, nullptr, range, nullptr, 0, 0};
}
// A multi-line text taking at most `limit` characters ("500").
constexpr TesControlDecl Text(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                              int32_t h, const char* limit) {
    return {TES_CTL_TEXT, field, parent, x, y, w, h, nullptr, limit, nullptr, 0, 0};
}
constexpr TesControlDecl List(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                              int32_t h, const char* format, const char* tip) {
    return {TES_CTL_LIST, field, parent, x, y, w, h, nullptr, format, tip, 0, TES_CF_VSCROLL};
}
constexpr TesControlDecl Button(int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                                int32_t h, const char* text, const char* tip,
                                int32_t standard = TES_STD_NONE, uint32_t flags = 0) {
    return {TES_CTL_BUTTON, field, parent, x, y, w, h, text, nullptr, tip, standard, flags};
}
// The row of buttons under every form's sheet: OK (the default button),
// Cancel and Help, 45 x 14 each.
constexpr TesControlDecl Ok(int32_t field, int32_t x, int32_t y, const char* tip) {
    return Button(field, 0, x, y, 45, 14, "OK", tip, TES_STD_NONE, TES_CF_DEFAULT);
}
constexpr TesControlDecl Cancel(int32_t field, int32_t x, int32_t y) {
    return Button(field, 0, x, y, 45, 14, "Cance&l", "Exit without saving");
}
constexpr TesControlDecl Help(int32_t field, int32_t x, int32_t y) {
    return Button(field, 0, x, y, 45, 14, "Help", "Get help", TES_STD_HELPINDEX);
}

template <std::size_t N>
constexpr TesWindowDecl FormWindowDecl(const char* name, const char* title, int32_t w, int32_t h,
                                       const TesControlDecl (&controls)[N]) {
    return {name, title, TES_WK_DIALOG, -1, -1, w, h, "MS Sans Serif", 8, TES_WF_CENTER,
            nullptr, nullptr, 0, controls, static_cast<int32_t>(N)};
}

}  // namespace sarnovax::form_controls

#endif
