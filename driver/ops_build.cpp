// The build operations: BUILD (every key but index keys), BUILDKEY (one key),
// BUILDINDEX and BUILDFILTERED (a runtime index with components given as
// text, the latter keeping only the records its filter accepts).
//
// A filter leaves a record out exactly when the expression service's test
// evaluation answers 1, which it does when the expression does not hold:
// BUILDFILTERED keeps the records its filter accepts. A filter that does not
// parse or names an unknown variable fails with kFilterInvalid (90, the
// driver's own error code), before anything changes.
//
// BUILDINDEX and BUILDFILTERED change only runtime indexes: giving a stored
// key other components would leave its entries in the data file encoded by
// one list and its definition by another. On any other key they fail with 47
// and change nothing. BUILDFILTERED reads its filter before the components,
// so that a filter that does not parse leaves the index as it was.
#include <string>

#include "build_key.h"
#include "driver.h"
#include "table_ops.h"
#include "tsrun_expr.h"

namespace zvl {
namespace {

constexpr uint32_t kOpenBuild = 0x22;

std::string Text(const TesTemp& t) { return std::string(t.address == nullptr ? "" : t.address, t.length); }

int32_t BuildRuntimeIndex(Call& call, const TesTemp& components, const std::string* filter) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return ZVL_ERR_NO_RECORD;
    if (!(key->flags & kKeyRuntimeIndex)) return ZVL_ERR_INVALID_DECLARATION;
    if (filter != nullptr) {
        TesParsed* parsed = Tes_ParseCString(filter->c_str());
        const int32_t parseError = parsed == nullptr ? ZVL_ERR_NO_MEMORY : Tes_ExprError(parsed);
        Tes_FreeParsed(parsed);
        if (parseError == ZVL_ERR_NO_MEMORY) return parseError;
        if (parseError != 0) return kFilterInvalid;
    }
    const int32_t error = SetComponents(h, *key, components.address, components.length);
    if (error != 0) return error;
    return BuildKey(h, *key, filter != nullptr ? filter->c_str() : nullptr);
}

}  // namespace

int32_t HandleBuild(Call& call) {
    TableHandle& h = *call.handle;
    const bool attachHere = !(h.openFlags & kAttached);
    if (attachHere) {
        const int32_t error = AttachForCall(h, kOpenBuild);
        if (error != 0) {
            DetachTable(h);
            return error;
        }
    }
    // A duplicate leaves its key complete but for the duplicates, and the
    // next key is built; any other failure (a commit that failed) stops the
    // build, the keys after it left as they were.
    int32_t first = 0;
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        if (h.keys[i].flags & kKeyIndex) continue;
        const int32_t error = BuildKey(h, h.keys[i], nullptr);
        if (first == 0) first = error;
        if (error != 0 && error != ZVL_ERR_DUPLICATE_KEY) break;
    }
    if (attachHere) {
        const int32_t detached = DetachTable(h);
        if (first == 0) first = detached;
    }
    return first;
}

int32_t HandleBuildKey(Call& call) {
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return ZVL_ERR_NO_RECORD;
    return BuildKey(*call.handle, *key, nullptr);
}

int32_t HandleBuildIndex(Call& call) { return BuildRuntimeIndex(call, call.strings[0], nullptr); }

int32_t HandleBuildFiltered(Call& call) {
    const std::string filter = Text(call.strings[0]);
    return BuildRuntimeIndex(call, call.strings[1], &filter);
}

}  // namespace zvl
