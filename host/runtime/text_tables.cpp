// The fixed character tables of the runtime.
//
// Everything is derived from three literal definitions below: the upper
// halves of code page 437 and of Windows-1252 as Unicode, and the letter
// groups that fix both the collation and the case pairs. The bytes of every
// stored key and every OEM record depend on these definitions: they must
// never change.
//
// Collation: a byte's weight is its position in this sequence —
//   1. the control characters 0x00-0x1F and 0x7F, in byte order;
//   2. space, then the no-break space;
//   3. every other character that is neither digit nor letter, in byte order;
//   4. the digits 0-9;
//   5. the letter groups in the order of kLetterGroups, each pair upper
//      case first, lower case second.
// Every byte appears exactly once, so weights are one-to-one.
//
// Conversion: a character present in both sets maps to itself. For the
// rest: letters become the base letter of their group in the same case;
// typographic punctuation and a few symbols their plain ASCII forms (the
// kPlainForms list); box-drawing characters of code page 437 become '|',
// '-', '=' or '+' by their shape; all others '?'.
#include "text_tables.h"

#include <cstddef>

namespace tsrun {
namespace {

// Code page 437, bytes 0x80-0xFF.
constexpr uint32_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Windows-1252, bytes 0x80-0x9F (0xA0-0xFF are U+00A0-U+00FF); 0 = undefined.
constexpr uint32_t kAnsiC1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

struct CasePair {
    uint32_t upper, lower;  // 0: this case does not exist
};

// Letter groups in collation order; the first pair of a group is its base.
constexpr CasePair kLetterGroups[][10] = {
    {{'A', 'a'}, {0xC0, 0xE0}, {0xC1, 0xE1}, {0xC2, 0xE2}, {0xC3, 0xE3}, {0xC4, 0xE4}, {0xC5, 0xE5},
     {0xC6, 0xE6}, {0, 0xAA}},
    {{'B', 'b'}},
    {{'C', 'c'}, {0xC7, 0xE7}},
    {{'D', 'd'}, {0xD0, 0xF0}},
    {{'E', 'e'}, {0xC8, 0xE8}, {0xC9, 0xE9}, {0xCA, 0xEA}, {0xCB, 0xEB}},
    {{'F', 'f'}, {0, 0x0192}},
    {{'G', 'g'}},
    {{'H', 'h'}},
    {{'I', 'i'}, {0xCC, 0xEC}, {0xCD, 0xED}, {0xCE, 0xEE}, {0xCF, 0xEF}},
    {{'J', 'j'}},
    {{'K', 'k'}},
    {{'L', 'l'}},
    {{'M', 'm'}},
    {{'N', 'n'}, {0xD1, 0xF1}},
    {{'O', 'o'}, {0xD2, 0xF2}, {0xD3, 0xF3}, {0xD4, 0xF4}, {0xD5, 0xF5}, {0xD6, 0xF6}, {0xD8, 0xF8},
     {0x0152, 0x0153}, {0, 0xBA}},
    {{'P', 'p'}},
    {{'Q', 'q'}},
    {{'R', 'r'}},
    {{'S', 's'}, {0x0160, 0x0161}, {0, 0xDF}},
    {{'T', 't'}},
    {{'U', 'u'}, {0xD9, 0xF9}, {0xDA, 0xFA}, {0xDB, 0xFB}, {0xDC, 0xFC}},
    {{'V', 'v'}},
    {{'W', 'w'}},
    {{'X', 'x'}},
    {{'Y', 'y'}, {0xDD, 0xFD}, {0x0178, 0xFF}},
    {{'Z', 'z'}, {0x017D, 0x017E}},
    {{0xDE, 0xFE}},
};

struct PlainForm {
    uint32_t unicode;
    char plain;
};

// Plain ASCII forms for characters the other set lacks.
constexpr PlainForm kPlainForms[] = {
    {0x201A, ','}, {0x201E, '"'}, {0x2026, '.'}, {0x2020, '+'}, {0x2021, '+'}, {0x02C6, '^'},
    {0x2030, '%'}, {0x2039, '<'}, {0x203A, '>'}, {0x2018, '\''}, {0x2019, '\''}, {0x201C, '"'},
    {0x201D, '"'}, {0x2022, '*'}, {0x2013, '-'}, {0x2014, '-'}, {0x02DC, '~'}, {0x00A6, '|'},
    {0x00A9, 'c'}, {0x00AE, 'r'}, {0x00D7, 'x'}, {0x00B4, '\''}, {0x00A8, '"'}, {0x00B8, ','},
    {0x00AF, '-'}, {0x00AD, '-'}, {0x00B9, '1'}, {0x00B3, '3'}, {0x2265, '>'}, {0x2264, '<'}, {0x2248, '~'},
    {0x2261, '='}, {0x207F, 'n'}, {0x2502, '|'}, {0x2551, '|'}, {0x2500, '-'}, {0x2550, '='},
};

int AnsiByteOf(uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kAnsiC1[i] == u && u != 0) return 0x80 + i;
    return -1;
}

int OemByteOf(uint32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int i = 0; i < 128; ++i)
        if (kOemHigh[i] == u) return 0x80 + i;
    return -1;
}

// The base letter of u in u's case, 0 when u is no letter of the groups.
uint32_t BaseLetterOf(uint32_t u) {
    if (u == 0) return 0;
    for (const auto& group : kLetterGroups)
        for (const CasePair& pair : group) {
            if (pair.upper == 0 && pair.lower == 0) break;
            if (pair.upper == u) return group[0].upper;
            if (pair.lower == u) return group[0].lower;
        }
    return 0;
}

// The stand-in of a character the target set lacks (byteOf: the target).
unsigned char StandIn(uint32_t u, int (*byteOf)(uint32_t)) {
    if (uint32_t base = BaseLetterOf(u); base != 0) {
        int b = byteOf(base);
        if (b >= 0) return static_cast<unsigned char>(b);
    }
    for (const PlainForm& p : kPlainForms)
        if (p.unicode == u) return static_cast<unsigned char>(p.plain);
    if (u >= 0x2500 && u <= 0x256C) return '+';  // box corners and junctions
    return '?';
}

bool IsLetterOrDigit(uint32_t u) { return (u >= '0' && u <= '9') || BaseLetterOf(u) != 0; }

void BuildWeights(unsigned char weight[256], int (*byteOf)(uint32_t), uint32_t (*unicodeOf)(unsigned char),
                  unsigned char noBreakSpace) {
    bool placed[256] = {};
    int next = 0;
    auto place = [&](int b) {
        if (b < 0 || placed[b]) return;
        placed[b] = true;
        weight[b] = static_cast<unsigned char>(next++);
    };
    for (int b = 0; b < 0x20; ++b) place(b);
    place(0x7F);
    place(' ');
    place(noBreakSpace);
    for (int b = 0; b < 256; ++b) {
        uint32_t u = unicodeOf(static_cast<unsigned char>(b));
        if (b >= 0x80 && u == 0) u = 0xFFFD;  // undefined bytes count as symbols
        if (!IsLetterOrDigit(u)) place(b);
    }
    for (int d = '0'; d <= '9'; ++d) place(d);
    for (const auto& group : kLetterGroups)
        for (const CasePair& pair : group) {
            if (pair.upper == 0 && pair.lower == 0) break;
            if (pair.upper != 0) place(byteOf(pair.upper));
            if (pair.lower != 0) place(byteOf(pair.lower));
        }
}

TextTables Build() {
    TextTables t{};
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        uint32_t ua = UnicodeOfAnsi(c);
        int o = b >= 0x80 && ua == 0 ? -1 : OemByteOf(ua);
        t.ansiToOem[b] = o >= 0 ? static_cast<unsigned char>(o) : StandIn(ua, OemByteOf);
        uint32_t uo = UnicodeOfOem(c);
        int a = AnsiByteOf(uo);
        t.oemToAnsi[b] = a >= 0 ? static_cast<unsigned char>(a) : StandIn(uo, AnsiByteOf);
        t.lower[b] = t.upper[b] = c;
    }
    for (const auto& group : kLetterGroups)
        for (const CasePair& pair : group) {
            if (pair.upper == 0 || pair.lower == 0) continue;
            int up = AnsiByteOf(pair.upper), low = AnsiByteOf(pair.lower);
            t.lower[up] = static_cast<unsigned char>(low);
            t.upper[low] = static_cast<unsigned char>(up);
        }
    BuildWeights(t.ansiWeight, AnsiByteOf, UnicodeOfAnsi, 0xA0);
    BuildWeights(t.oemWeight, OemByteOf, UnicodeOfOem, 0xFF);
    return t;
}

}  // namespace

uint32_t UnicodeOfAnsi(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kAnsiC1[c - 0x80] : c; }

uint32_t UnicodeOfOem(unsigned char c) { return c < 0x80 ? c : kOemHigh[c - 0x80]; }

const TextTables& Tables() {
    static const TextTables tables = Build();
    return tables;
}

}  // namespace tsrun
