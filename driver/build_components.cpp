// The component list of a runtime index, read from a text: field names
// separated by commas, each after optional spaces and an optional "-"
// (descending) or "+" (ascending, the default). A name runs to the comma or
// the end of the text, so spaces before a comma belong to it; it matches a
// field whose declared name (prefix included) is the same letter for letter
// in upper case. Fields are searched in field-list order, groups and arrays
// included. The text is read twice, to count and to fill, and the key's old
// components are replaced only when the whole text was read.
#include <cstdlib>
#include <cstring>

#include "build_key.h"
#include "driver.h"
#include "entry_layout.h"
#include "heap.h"
#include "key_value.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

bool SameName(const char* declared, const char* name, size_t length) {
    if (declared == nullptr || std::strlen(declared) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Tes_isftoupper(static_cast<unsigned char>(declared[i])) !=
            Tes_isftoupper(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

FieldInfo* FieldNamed(TableHandle& h, const char* name, size_t length) {
    for (uint32_t i = 0; i < h.fieldCount; ++i)
        if (SameName(h.fields[i].name, name, length)) return &h.fields[i];
    return nullptr;
}

// Reads the list; with out null only counts. Returns 0 or 76.
int32_t ReadList(TableHandle& h, const char* text, KeyComponent* out, uint32_t* count) {
    uint32_t n = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ') ++p;
        uint32_t descending = 0;
        if (*p == '-' || *p == '+') descending = *p++ == '-' ? 1 : 0;
        const char* end = std::strchr(p, ',');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        FieldInfo* field = FieldNamed(h, p, length);
        if (field == nullptr) return ZVL_ERR_UNKNOWN_INDEX_FIELD;
        if (out != nullptr) out[n] = KeyComponent{field, descending};
        ++n;
        if (end == nullptr) break;
        p = end + 1;
    }
    *count = n;
    return 0;
}

}  // namespace

int32_t SetComponents(TableHandle& h, KeyInfo& key, const char* text, uint32_t length) {
    char* copy = CopyCountedString(text, length);
    if (copy == nullptr) return ZVL_ERR_NO_MEMORY;
    uint32_t count = 0;
    int32_t error = ReadList(h, copy, nullptr, &count);
    KeyComponent* components = nullptr;
    if (error == 0) {
        components = static_cast<KeyComponent*>(AllocZeroed(count, sizeof(KeyComponent)));
        if (components == nullptr) error = ZVL_ERR_NO_MEMORY;
    }
    if (error == 0) error = ReadList(h, copy, components, &count);
    std::free(copy);
    if (error == 0) {
        uint64_t valueLength = 0;
        for (uint32_t i = 0; i < count; ++i) valueLength += components[i].field->size;
        if (valueLength > UINT32_MAX ||
            !KeyValueFits(static_cast<uint32_t>(valueLength), (key.flags & kKeyDuplicates) != 0)) {
            error = ZVL_ERR_INVALID_DECLARATION;
        }
    }
    if (error != 0) {
        std::free(components);
        return error;
    }
    std::free(key.components);
    key.components = components;
    key.componentCount = count;
    return 0;
}

}  // namespace zvl
