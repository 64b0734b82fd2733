// File statements of one table through ZARVELIN.
#include "driver_table.h"

#include "errors.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

DriverResult Run(int32_t operation, ZvlDeclaration* declaration, std::initializer_list<intptr_t> arguments,
                 const std::vector<std::string>& strings) {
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
    r.value = ZARVELIN(operation, declaration, slots);
    r.code = Tes_ERRCODE();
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

DriverTable::~DriverTable() {
    if (open_) Call(ZVL_OP_CLOSE);
}

DriverResult DriverTable::Call(int32_t operation, std::initializer_list<intptr_t> arguments,
                               const std::vector<std::string>& strings) {
    DriverResult r = Run(operation, declaration_.get(), arguments, strings);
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
    return Run(ZVL_OP_SEND, carrier.get(), {}, {"TCF=" + path}).code;
}

}  // namespace zvl::tool
