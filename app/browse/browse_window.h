// The browse procedure: one pattern for every list window of the catalogue.
// It binds a BrowseList to the list control of a window of the window layer
// and runs the procedure frame: take the request, acquire the table, open the
// window at its saved place, hand the list's requests and the buttons to the
// engine, and on leaving release the table, save the place and leave the
// response for the caller.
//
// The instances differ only in their BrowseWindowDef: the member table of
// their list, their window and the field numbers of its controls. A window
// with typed locators binds each entry to its order's key field, enables the
// current order's entry with the rows, and alerts the printable keys on the
// list so that typing there moves on to the entry.
//
// Contract
//   Job:     the browse procedure frame: a BrowseList bound to a window's
//            list control, the table acquired and released, the window's
//            place kept
//   Owns:    the window and the BrowseList while the procedure runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   CallResponse 1 or 2 for the caller; file errors are shown as
//            standard messages
#ifndef SARNOVAX_BROWSE_WINDOW_H
#define SARNOVAX_BROWSE_WINDOW_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "browse/browse_members.h"
#include "tsrun_window.h"

namespace sarnovax {

// A button of the window that starts another procedure on a thread of its
// own (the find windows from the sermon list), with a shortcut key
// (TES_KEY_*, 0 none) that does the same wherever the focus is.
struct BrowseProcedureButton {
    int32_t field;
    const char* procedure;
    int32_t key;
};

// A list that can be filtered: the window's "Filter..." button and what the
// filter does (the context menu offers the same).
struct BrowseFilterDef {
    int32_t button;                   // the window's Filter... button, 0 none
    std::string (*filteredTitle)();   // the window's title while a filter is on
    bool (*on)();                     // a filter is on
    bool (*edit)();                   // asks for a filter; true when it changed
    void (*clear)();
    // The records the filter keeps (BrowseList::SetRecordSource).
    int32_t (*source)(const std::function<void()>& visit);
    // What the filter reads besides the list's table (acquired with it).
    std::span<const TableId> tables;
};

struct BrowseWindowDef {
    const BrowseMember* member;
    const TesWindowDecl* window;
    const char* iniSection;          // the procedure's name
    int32_t sheet;                   // the sheet's field, 0 none
    std::span<const int32_t> tabs;   // its tabs' fields, in order
    int32_t list;
    int32_t select, insert, change, remove, close, help;  // 0: the window has none
    // Per sort order (index order - 1): the field of its typed locator entry,
    // 0 none. Empty for windows without locators.
    std::span<const int32_t> locators = {};
    std::span<const BrowseProcedureButton> procedureButtons = {};
    const BrowseFilterDef* filter = nullptr;
};

// Runs the browse procedure on the calling procedure thread and returns
// when its window has closed; CallResponse is then 1 after Select, else 2.
void RunBrowseProcedure(const BrowseWindowDef& def);

}  // namespace sarnovax

#endif
