// Field addresses in the record buffers and the text of list cells.
#include "browse_fields.h"

#include <cstring>

namespace sarnovax::browse_detail {

char* FieldAddress(TableId table, const FieldLayout& field) {
    // The memo's layout is recognised by offset 0 together with the memo size, so another Comments
    // field at offset 0 still resolves into the record buffer.
    if (table == TableId::Comments && field.offset == 0 && field.size == kCommentsMemoSize)
        return comComments.buffer;
    return static_cast<char*>(Table(table).record) + field.offset;
}

std::string CellOf(const FieldLayout& field, std::string_view bytes) {
    if (field.type == ZVL_TYPE_LONG && bytes.size() == 4) {
        int32_t value;
        // Copied rather than cast, since the bytes may not be aligned for an int32_t.
        std::memcpy(&value, bytes.data(), 4);
        return std::to_string(value);
    }
    if (field.type == ZVL_TYPE_DECIMAL && !bytes.empty()) {
        // Sign in the high half of byte 0, then the digits, most significant
        // first.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        std::string digits;
        // Byte 0 gives only its low digit: 0x10 0x25 yields "025", shown as "-25". The % 10 keeps
        // a half byte above 9 a digit.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) digits.push_back(static_cast<char>('0' + (b[i] >> 4) % 10));
            digits.push_back(static_cast<char>('0' + (b[i] & 0x0F) % 10));
        }
        size_t first = digits.find_first_not_of('0');
        std::string number = first == std::string::npos ? "0" : digits.substr(first);
        // A zero value never gets a sign.
        if ((b[0] >> 4) != 0 && number != "0") return std::string(1, '-') + number;
        return number;
    }
    // Text that is all blanks or NULs becomes an empty cell.
    size_t n = bytes.size();
    while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0')) --n;
    return std::string(bytes.substr(0, n));
}

}  // namespace sarnovax::browse_detail
