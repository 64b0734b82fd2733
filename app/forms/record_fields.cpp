// Record fields by label and their values.
#include "forms/record_fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "tsrun_picture.h"

namespace sarnovax {
namespace {

// Finds a record field by its label and reads, tests, copies or sets its value in the table's live
// buffer. FindRecordField yields a RecordField, a layout plus a data pointer, and the other
// functions choose by the layout's type: long, packed decimal or text. Values are moved with
// memcpy or byte by byte, since fields may sit at unaligned offsets.
bool SameLabel(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The comment memo reads as a 500-character text field of Comments while
// the driver holds its buffer (the table is open).
namespace {
// Offset 0, because the data pointer is the memo's own buffer and not a place in the Comments
// record.
const FieldLayout kCommentsMemo = {"COM:COMMENTS", 0, ZVL_TYPE_STRING, kCommentsMemoSize, ""};
}  // namespace

// The result points into the buffer, so writing through it changes the current record. The memo
// gives nullopt while its buffer is null.
std::optional<RecordField> FindRecordField(std::string_view label) {
    if (SameLabel(label, kCommentsMemo.name))
        return comComments.buffer != nullptr
                   ? std::optional(RecordField{TableId::Comments, &kCommentsMemo, comComments.buffer})
                   : std::nullopt;
    for (const CatalogueTable& t : CatalogueTables())
        for (const FieldLayout& f : t.fields)
            if (SameLabel(f.name, label))
                return RecordField{t.id, &f, static_cast<char*>(t.record) + f.offset};
    return std::nullopt;
}

bool IsZero(const RecordField& field) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(field.data);
    const uint32_t size = field.layout->size;
    switch (field.layout->type) {
        case ZVL_TYPE_LONG: {
            int32_t v;
            std::memcpy(&v, bytes, sizeof v);
            return v == 0;
        }
        case ZVL_TYPE_DECIMAL:
            // The sign is the high half of the first byte; every other
            // half byte is a digit.
            if ((bytes[0] & 0x0F) != 0) return false;
            return std::all_of(bytes + 1, bytes + size, [](unsigned char b) { return b == 0; });
        default:
            return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == ' '; });
    }
}

// Text is cut or padded with blanks to fit; other types are copied only when type and size agree,
// and otherwise the target stays unchanged.
void CopyValue(const RecordField& to, const RecordField& from) {
    const uint32_t toSize = to.layout->size, fromSize = from.layout->size;
    if (to.layout->type == ZVL_TYPE_STRING && from.layout->type == ZVL_TYPE_STRING) {
        const uint32_t n = std::min(toSize, fromSize);
        std::memmove(to.data, from.data, n);
        std::memset(to.data + n, ' ', toSize - n);
        return;
    }
    if (to.layout->type == from.layout->type && toSize == fromSize)
        std::memmove(to.data, from.data, toSize);
}

void SetLong(const RecordField& field, int32_t value) {
    if (field.layout->type == ZVL_TYPE_LONG) std::memcpy(field.data, &value, sizeof value);
}

int32_t NumberValue(const RecordField& field) {
    const auto* p = reinterpret_cast<const unsigned char*>(field.data);
    const uint32_t size = field.layout->size;
    if (field.layout->type == ZVL_TYPE_LONG) {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    if (field.layout->type != ZVL_TYPE_DECIMAL) return 0;
    return PackedValue(p, size);
}

void SetNumber(const RecordField& field, int32_t value) {
    auto* p = reinterpret_cast<unsigned char*>(field.data);
    const uint32_t size = field.layout->size;
    if (field.layout->type == ZVL_TYPE_LONG) {
        std::memcpy(p, &value, sizeof value);
        return;
    }
    if (field.layout->type != ZVL_TYPE_DECIMAL || size == 0) return;
    std::memset(p, 0, size);
    // Widened to 64 bits because the lowest int32_t has no positive counterpart in 32 bits.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    // Fills digits from the last half byte backwards and stops before half byte 0, which is the
    // sign. In three bytes, -123 becomes F0 01 23. Digits that do not fit are dropped from the
    // high end: 1234 in two bytes leaves 02 34.
    for (uint32_t nibble = size * 2 - 1; nibble >= 1 && magnitude > 0; --nibble) {
        const auto d = static_cast<unsigned char>(magnitude % 10);
        magnitude /= 10;
        p[nibble / 2] |= (nibble & 1) ? d : static_cast<unsigned char>(d << 4);
    }
    if (value < 0) p[0] |= 0xF0;
}

int32_t TodayDayNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, hence the additions: 124 and 2 mean
    // March 2024.
    return Tes_DateToDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace sarnovax
