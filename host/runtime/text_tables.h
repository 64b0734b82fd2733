// The runtime's fixed character tables (built once from text_tables.cpp's
// definitions): conversion between Windows-1252 and code page 437, case
// mapping of Windows-1252, and the collation weights of both sets.
#ifndef TSRUN_TEXT_TABLES_H
#define TSRUN_TEXT_TABLES_H

#include <cstdint>

namespace tsrun {

struct TextTables {
    unsigned char ansiToOem[256];
    unsigned char oemToAnsi[256];
    unsigned char lower[256];       // Windows-1252
    unsigned char upper[256];       // Windows-1252
    unsigned char ansiWeight[256];  // collation weight of a Windows-1252 byte
    unsigned char oemWeight[256];   // collation weight of a code page 437 byte
};

const TextTables& Tables();

// The Unicode code point of a byte of each set; 0 for the five bytes
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
uint32_t UnicodeOfAnsi(unsigned char c);
uint32_t UnicodeOfOem(unsigned char c);

}  // namespace tsrun

#endif
