// File statements of one table through ZARVELIN.
#include "driver_table.h"

#include "commit.h"
#include "engine_guard.h"
#include "errors.h"
#include "table_handle.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// One call, guarded: a damaged or unreadable file stops the call with the
// engine's report in *fault (the string stack is put back as it was).
DriverResult Run(int32_t operation, ZvlDeclaration* declaration, std::initializer_list<intptr_t> arguments,
                 const std::vector<std::string>& strings, std::string* fault) {
    intptr_t slots[8] = {};
    size_t n = 0;
    for (intptr_t a : arguments) {
        if (n < 8) slots[n++] = a;
    }
    // Whatever the call leaves above this depth is its result; taking all
    // of it keeps the stack balanced whatever an operation pushes.
    const uint32_t depth = Tes_StringStackDepth();
    for (auto it = strings.rbegin(); it != strings.rend(); ++it) {
        Tes_PushString(it->data(), static_cast<uint32_t>(it->size()));
    }
    Tes_clearerror();
    DriverResult r;
    if (!RunGuarded([&] { r.value = ZARVELIN(operation, declaration, slots); }, *fault)) r.code = -1;
    else r.code = Tes_ERRCODE();
    bool first = true;
    while (Tes_StringStackDepth() > depth) {
        TesTemp t{};
        Tes_PopTemp(&t);
        if (first && t.address != nullptr) r.text.assign(t.address, t.length);
        first = false;
        Tes_freestr(&t);
    }
    return r;
}

}  // namespace

DriverTable::DriverTable(const TableSchema& schema, const TableName& name, const std::string& owner, bool allowCreate)
    : schema_(schema), name_(name), declaration_(schema_, name_.driverName(), owner, allowCreate) {}

// After a fault the table is still closed, so that the driver lets go of
// what it holds for it; but first whatever the interrupted call left
// uncommitted is given up, so the CLOSE writes nothing. A fault of the CLOSE
// itself is let pass: the command has already said why it stopped.
DriverTable::~DriverTable() {
    if (!open_) return;
    if (damaged_) {
        const TableHandle* h = HandleOf(declaration_.get());
        if (h != nullptr && h->file != nullptr) AbandonChanges(h->file);
    }
    std::string fault;
    Run(ZVL_OP_CLOSE, declaration_.get(), {}, {}, &fault);
}

std::string DamageMessage(const std::string& file, const std::string& engineText) {
    static const std::string kInternal = "Internal error : zvlbt line ";
    if (engineText.compare(0, kInternal.size(), kInternal) != 0) return engineText;
    return file + ": damaged (check " + engineText.substr(kInternal.size()) + "): run zvl check " + file;
}

DriverResult DriverTable::Call(int32_t operation, std::initializer_list<intptr_t> arguments,
                               const std::vector<std::string>& strings) {
    std::string fault;
    DriverResult r = Run(operation, declaration_.get(), arguments, strings, &fault);
    if (r.code == -1 && !fault.empty()) {
        damaged_ = true;
        throw DamagedFile(DamageMessage(name_.file, fault));
    }
    if ((operation == ZVL_OP_OPEN || operation == ZVL_OP_OPENALT) && r.code == 0) open_ = true;
    if (operation == ZVL_OP_CLOSE) open_ = false;
    return r;
}

std::string DriverTable::Describe(int32_t code) const { return DescribeError(name_.file, name_.tableShown(), code); }

int32_t SetControlFile(const std::string& path) {
    // The message needs a declaration only to be carried; a closed one
    // with no fields does, and the driver discards its handle again.
    TableSchema none;
    OwnedDeclaration carrier(none, "zvl", "", false);
    std::string fault;
    return Run(ZVL_OP_SEND, carrier.get(), {}, {"TCF=" + path}, &fault).code;
}

}  // namespace zvl::tool
