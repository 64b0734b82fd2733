// Registry of the catalogue's procedures and their start on a thread.
#include "common/procedure_table.h"

#include "tsrun_window.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace sarnovax {
namespace {

std::string folded(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct Table {
    std::mutex mutex;
    std::map<std::string, Procedure> byName;
};

Table& table() {
    static Table t;
    return t;
}

// Tes_START hands one pointer to the new thread: the address of the
// procedure's entry, which lives as long as the table.
void runEntry(void* entry) { (*static_cast<Procedure*>(entry))(); }

}  // namespace

void RegisterProcedure(const std::string& name, Procedure procedure) {
    std::lock_guard<std::mutex> guard(table().mutex);
    table().byName[folded(name)] = procedure;
}

Procedure FindProcedure(const std::string& name) {
    std::lock_guard<std::mutex> guard(table().mutex);
    auto it = table().byName.find(folded(name));
    return it == table().byName.end() ? nullptr : it->second;
}

bool StartProcedure(const std::string& name, unsigned stackSize) {
    Procedure* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(table().mutex);
        auto it = table().byName.find(folded(name));
        if (it == table().byName.end() || !it->second) return false;
        entry = &it->second;  // map nodes keep their address
    }
    return Tes_START(runEntry, entry, stackSize) == 0;
}

}  // namespace sarnovax
