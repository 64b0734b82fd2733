// Case folding, upper-casing and collation weights of stored text.
//
// Keys are built from the program's (Windows-1252) text: case-insensitive
// keys fold it to lower case first; then the text becomes its collation
// weights, directly for Windows tables and through its code page 437 form
// for OEM tables.
#include "text_tables.h"
#include "tsrun_text.h"

namespace {

void MapInPlace(void* buffer, uint32_t length, const unsigned char table[256]) {
    auto* p = static_cast<unsigned char*>(buffer);
    for (uint32_t i = 0; i < length; ++i) p[i] = table[p[i]];
}

}  // namespace

extern "C" {

void Tes_isflower(void* buffer, uint32_t length) { MapInPlace(buffer, length, tsrun::Tables().lower); }

int32_t Tes_isftoupper(int32_t character) {
    if (character < 0 || character > 255) return character;
    return tsrun::Tables().upper[character];
}

void Tes_isfconvert(void* buffer, uint32_t length) { MapInPlace(buffer, length, tsrun::Tables().ansiWeight); }

void Tes_isfoemconvert(void* buffer, uint32_t length) {
    const tsrun::TextTables& t = tsrun::Tables();
    auto* p = static_cast<unsigned char*>(buffer);
    for (uint32_t i = 0; i < length; ++i) p[i] = t.oemWeight[t.ansiToOem[p[i]]];
}

char* drv_Strup(char* text) {
    if (text == nullptr) return text;
    const unsigned char* upper = tsrun::Tables().upper;
    for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(upper[static_cast<unsigned char>(*p)]);
    return text;
}

}  // extern "C"
