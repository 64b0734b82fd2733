// The main frame's menu tree: a table of menus and entries with their tip
// texts and what each entry does — a standard windowing action or starting
// a procedure (by name, with its stack size) on a thread of its own.
//
// Contract
//   Job:     the main frame's menu tree as a table: entries, tips and what
//            each does
//   Owns:    nothing: constant tables
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_MAIN_MENU_H
#define SARNOVAX_MAIN_MENU_H

#include "tsrun_window.h"

#include <cstdint>
#include <vector>

namespace sarnovax {

struct MenuEntry {
    int32_t field;          // control field in the frame
    int32_t parent;         // field of its menu, 0 for the menu bar
    int32_t kind;           // TES_CTL_MENU, TES_CTL_ITEM, TES_CTL_SEPARATOR
    const char* text;
    const char* tip;
    int32_t standard;       // TES_STD_* for standard actions
    const char* procedure;  // started on a new thread when chosen
    uint32_t stackSize;
    uint32_t flags;         // TES_CF_*
    const char* shortcut = nullptr;  // "Ctrl+Q", "F1"; shown in the menu
};

// The entries in menu order.
const std::vector<MenuEntry>& MainMenuEntries();
// File's "Automatic Backups": a checked entry that the frame itself turns
// on and off (backup_procedures.h), no procedure.
int32_t AutomaticBackupsMenuField();
// The entry of a field, null when the field is not a menu entry.
const MenuEntry* MainMenuEntry(int32_t field);
// The menu as frame controls; entries whose procedure is not registered are
// disabled.
std::vector<TesControlDecl> MainMenuControls();

}  // namespace sarnovax

#endif
