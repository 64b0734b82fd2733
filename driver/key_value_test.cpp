// Key values: the fixed encodings of each field type, the order of encoded
// bytes against the order of random values (ascending and descending), text
// folding and OEM collation, blank keys, and the key-value layout of a
// declared key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "key_value.h"
#include "declaration_test_support.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;

FieldInfo Field(uint8_t type, uint32_t size) {
    FieldInfo f{};
    f.type = type;
    f.size = size;
    f.elementCount = 1;
    return f;
}

Bytes Encode(const FieldInfo& f, const Bytes& source, bool descending = false,
             bool noCase = false, bool oem = false) {
    Bytes out(f.size, 0xAA);
    EncodeComponent(f, {descending, noCase, oem}, source.data(), out.data());
    return out;
}

template <class T>
Bytes Raw(T value) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// Packed decimal of n bytes: sign in the high half of the first byte
// (0xF0 when negative), then 2n-1 digits, most significant first.
Bytes Packed(int64_t value, uint32_t n, uint8_t negativeSign = 0xF0) {
    Bytes b(n, 0);
    uint64_t magnitude = value < 0 ? uint64_t(-value) : uint64_t(value);
    for (int digit = int(2 * n) - 2; digit >= 0; --digit) {
        const uint8_t d = magnitude % 10;
        magnitude /= 10;
        const uint32_t position = uint32_t(digit) + 1;  // nibble position, 0 is the sign
        if (position % 2 == 0) {
            b[position / 2] |= uint8_t(d << 4);
        } else {
            b[position / 2] |= d;
        }
    }
    if (value < 0) b[0] |= negativeSign;
    return b;
}

int Sign(int v) { return (v > 0) - (v < 0); }

int CompareBytes(const Bytes& a, const Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return Sign(c);
    return Sign(int(a.size()) - int(b.size()));
}

TEST(EncodeComponent, SignedIntegersFlipTheSignAndDescendingComplements) {
    const FieldInfo f = Field(ZVL_TYPE_LONG, 4);
    EXPECT_EQ(Encode(f, Raw<int32_t>(-1)), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Encode(f, Raw<int32_t>(0)), (Bytes{0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Encode(f, Raw<int32_t>(1)), (Bytes{0x80, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Encode(f, Raw<int32_t>(-1), true), (Bytes{0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Encode(f, Raw<int32_t>(0), true), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Encode(f, Raw<int32_t>(1), true), (Bytes{0x7F, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(Encode(Field(ZVL_TYPE_SHORT, 2), Raw<int16_t>(-2)), (Bytes{0x7F, 0xFE}));
}

TEST(EncodeComponent, UnsignedIntegersAreBigEndian) {
    EXPECT_EQ(Encode(Field(ZVL_TYPE_ULONG, 4), Raw<uint32_t>(0x01020304)),
              (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Encode(Field(ZVL_TYPE_USHORT, 2), Raw<uint16_t>(0xFF01)), (Bytes{0xFF, 0x01}));
    EXPECT_EQ(Encode(Field(ZVL_TYPE_BYTE, 1), Bytes{0x9C}), (Bytes{0x9C}));
}

TEST(EncodeComponent, FloatsSortNegativeZeroPositive) {
    const FieldInfo f = Field(ZVL_TYPE_REAL, 8);
    const Bytes negative = Encode(f, Raw(-0.5)), zero = Encode(f, Raw(0.0)),
                positive = Encode(f, Raw(0.5));
    EXPECT_LT(CompareBytes(negative, zero), 0);
    EXPECT_LT(CompareBytes(zero, positive), 0);
    EXPECT_EQ(zero, (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    // -0.5 is BF E0 00.. big-endian; complemented whole.
    EXPECT_EQ(negative, (Bytes{0x40, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Descending reverses the order.
    EXPECT_GT(CompareBytes(Encode(f, Raw(-0.5), true), Encode(f, Raw(0.0), true)), 0);
    EXPECT_GT(CompareBytes(Encode(f, Raw(0.0), true), Encode(f, Raw(0.5), true)), 0);
    const FieldInfo s = Field(ZVL_TYPE_SREAL, 4);
    EXPECT_EQ(Encode(s, Raw(1.0f)), (Bytes{0xBF, 0x80, 0x00, 0x00}));
    EXPECT_EQ(Encode(s, Raw(-1.0f)), (Bytes{0x40, 0x7F, 0xFF, 0xFF}));
}

TEST(EncodeComponent, PackedDecimalFoldsItsSign) {
    const FieldInfo f = Field(ZVL_TYPE_DECIMAL, 3);
    EXPECT_EQ(Encode(f, Packed(12345, 3)), (Bytes{0x81, 0x23, 0x45}));
    EXPECT_EQ(Encode(f, Packed(0, 3)), (Bytes{0x80, 0x00, 0x00}));
    // Negative: half cleared, top bit flipped, then complemented.
    EXPECT_EQ(Encode(f, Packed(-12345, 3)), (Bytes{0x7E, 0xDC, 0xBA}));
    // Any non-zero sign half means negative.
    EXPECT_EQ(Encode(f, Packed(-12345, 3, 0x10)), Encode(f, Packed(-12345, 3)));
    EXPECT_EQ(Encode(f, Packed(-12345, 3), true), (Bytes{0x81, 0x23, 0x45}));
}

TEST(EncodeComponent, TextKinds) {
    // Fixed-length text: the bytes in collation weights.
    const FieldInfo fixed = Field(ZVL_TYPE_STRING, 4);
    Bytes abc{'a', 'b', 'c', ' '};
    Bytes weights = abc;
    Tes_isfconvert(weights.data(), 4);
    EXPECT_EQ(Encode(fixed, abc), weights);

    // NUL-terminated: everything after the first NUL reads as NUL.
    const FieldInfo c = Field(ZVL_TYPE_CSTRING, 6);
    Bytes withGarbage{'a', 'b', 0, 'x', 'y', 'z'};
    Bytes clean{'a', 'b', 0, 0, 0, 0};
    EXPECT_EQ(Encode(c, withGarbage), Encode(c, clean));

    // Length-prefixed: 200 text bytes in a 255-byte field give the text and
    // 55 zero bytes; the length byte is not part of the key.
    const FieldInfo p = Field(ZVL_TYPE_PSTRING, 255);
    Bytes pstring(255, 'q');
    pstring[0] = 200;
    Bytes text(255, 0);
    std::fill(text.begin(), text.begin() + 200, 'q');
    Bytes expected = text;
    Tes_isfconvert(expected.data(), 255);
    const Bytes encoded = Encode(p, pstring);
    EXPECT_EQ(encoded, expected);
    Bytes zeroWeight{0};
    Tes_isfconvert(zeroWeight.data(), 1);
    EXPECT_TRUE(std::all_of(encoded.begin() + 200, encoded.end(),
                            [&](uint8_t b) { return b == zeroWeight[0]; }));

    // A count past the field is cut to the field (a damaged buffer).
    const FieldInfo small = Field(ZVL_TYPE_PSTRING, 4);
    Bytes damaged{250, 'a', 'b', 'c'};
    Bytes full{3, 'a', 'b', 'c'};
    EXPECT_EQ(Encode(small, damaged), Encode(small, full));
}

TEST(EncodeComponent, GroupsAndUnstoredTypesAreCopied) {
    Bytes raw{0x20, 0x01, 0xFF};
    EXPECT_EQ(Encode(Field(ZVL_TYPE_GROUP, 3), raw), raw);
    EXPECT_EQ(Encode(Field(4, 3), raw), raw);
    EXPECT_EQ(Encode(Field(ZVL_TYPE_GROUP, 3), raw, true), (Bytes{0xDF, 0xFE, 0x00}));
}

TEST(EncodeComponent, CaseFoldingAndOemCollation) {
    const FieldInfo f = Field(ZVL_TYPE_STRING, 5);
    const Bytes upper{'S', 'm', 'I', 'T', 'H'}, lower{'s', 'm', 'i', 't', 'h'};
    EXPECT_EQ(Encode(f, upper, false, true), Encode(f, lower, false, true));
    EXPECT_NE(Encode(f, upper), Encode(f, lower));
    // Code page 437 has no O with tilde: an OEM table stores it as O, so its
    // keys cannot tell them apart, while a Windows table's keys can.
    const Bytes tilde{0xD5, 'r', 'e', ' ', ' '}, plain{'O', 'r', 'e', ' ', ' '};
    EXPECT_EQ(Encode(f, tilde, false, false, true), Encode(f, plain, false, false, true));
    EXPECT_NE(Encode(f, tilde), Encode(f, plain));
    // Accented letters collate with their base letter, not after z.
    const Bytes z{'z', ' ', ' ', ' ', ' '}, accented{0xE9, ' ', ' ', ' ', ' '};  // é
    EXPECT_LT(CompareBytes(Encode(f, accented), Encode(f, z)), 0);
}

// Random values of one kind: a generator of raw field bytes and the order
// of the values they hold.
struct Kind {
    const char* name;
    FieldInfo field;
    std::function<Bytes(std::mt19937&)> make;
    std::function<int(const Bytes&, const Bytes&)> compare;
};

template <class T>
Kind IntegerKind(const char* name, uint8_t type) {
    return {name, Field(type, sizeof(T)),
            [](std::mt19937& g) {
                // Mix small values around zero with the full range.
                std::uniform_int_distribution<int64_t> small(-3, 3);
                std::uniform_int_distribution<uint64_t> any;
                T v = (g() % 4 == 0) ? static_cast<T>(small(g)) : static_cast<T>(any(g));
                return Raw(v);
            },
            [](const Bytes& a, const Bytes& b) {
                T x, y;
                std::memcpy(&x, a.data(), sizeof(T));
                std::memcpy(&y, b.data(), sizeof(T));
                return (x > y) - (x < y);
            }};
}

template <class T>
Kind FloatKind(const char* name, uint8_t type) {
    return {name, Field(type, sizeof(T)),
            [](std::mt19937& g) {
                std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
                std::uniform_int_distribution<int> exponent(-40, 40);
                T v = static_cast<T>(std::ldexp(mantissa(g), exponent(g)));
                if (g() % 8 == 0) v = static_cast<T>(int(g() % 5) - 2);
                if (v == 0) v = 0;  // no negative zero: it is a key of its own
                return Raw(v);
            },
            [](const Bytes& a, const Bytes& b) {
                T x, y;
                std::memcpy(&x, a.data(), sizeof(T));
                std::memcpy(&y, b.data(), sizeof(T));
                return (x > y) - (x < y);
            }};
}

int64_t UnpackForTest(const Bytes& b) {
    int64_t v = b[0] & 0x0F;
    for (size_t i = 1; i < b.size(); ++i) v = v * 100 + (b[i] >> 4) * 10 + (b[i] & 0x0F);
    return (b[0] & 0xF0) ? -v : v;
}

// Text of [ 0-9a-z]: the collation keeps space < digits < letters, so the
// order of the values is their plain byte order.
std::string RandomWord(std::mt19937& g, size_t maxLength) {
    static const char alphabet[] = " 0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(g() % (maxLength + 1), ' ');
    for (char& ch : s) ch = alphabet[g() % (sizeof alphabet - 1)];
    return s;
}

std::vector<Kind> AllKinds() {
    std::vector<Kind> kinds;
    kinds.push_back(IntegerKind<uint8_t>("byte", ZVL_TYPE_BYTE));
    kinds.push_back(IntegerKind<int16_t>("short", ZVL_TYPE_SHORT));
    kinds.push_back(IntegerKind<uint16_t>("ushort", ZVL_TYPE_USHORT));
    kinds.push_back(IntegerKind<int32_t>("long", ZVL_TYPE_LONG));
    kinds.push_back(IntegerKind<uint32_t>("ulong", ZVL_TYPE_ULONG));
    kinds.push_back(FloatKind<float>("sreal", ZVL_TYPE_SREAL));
    kinds.push_back(FloatKind<double>("real", ZVL_TYPE_REAL));
    kinds.push_back({"decimal", Field(ZVL_TYPE_DECIMAL, 5),
                     [](std::mt19937& g) {
                         std::uniform_int_distribution<int64_t> v(-999999999, 999999999);
                         int64_t x = g() % 4 == 0 ? int64_t(g() % 5) - 2 : v(g);
                         return Packed(x, 5, uint8_t((1 + g() % 15) << 4));
                     },
                     [](const Bytes& a, const Bytes& b) {
                         const int64_t x = UnpackForTest(a), y = UnpackForTest(b);
                         return (x > y) - (x < y);
                     }});
    kinds.push_back({"string", Field(ZVL_TYPE_STRING, 6),
                     [](std::mt19937& g) {
                         std::string s = RandomWord(g, 6);
                         s.resize(6, ' ');
                         return Bytes(s.begin(), s.end());
                     },
                     [](const Bytes& a, const Bytes& b) { return Sign(std::memcmp(a.data(), b.data(), 6)); }});
    kinds.push_back({"cstring", Field(ZVL_TYPE_CSTRING, 6),
                     [](std::mt19937& g) {
                         std::string s = RandomWord(g, 5);
                         Bytes b(6);
                         for (auto& x : b) x = uint8_t(g());  // garbage after the NUL
                         std::memcpy(b.data(), s.c_str(), s.size() + 1);
                         return b;
                     },
                     [](const Bytes& a, const Bytes& b) {
                         return Sign(std::strcmp(reinterpret_cast<const char*>(a.data()),
                                                 reinterpret_cast<const char*>(b.data())));
                     }});
    kinds.push_back({"pstring", Field(ZVL_TYPE_PSTRING, 6),
                     [](std::mt19937& g) {
                         std::string s = RandomWord(g, 5);
                         Bytes b(6);
                         for (auto& x : b) x = uint8_t(g());
                         b[0] = uint8_t(s.size());
                         std::memcpy(b.data() + 1, s.data(), s.size());
                         return b;
                     },
                     [](const Bytes& a, const Bytes& b) {
                         const std::string x(a.begin() + 1, a.begin() + 1 + a[0]);
                         const std::string y(b.begin() + 1, b.begin() + 1 + b[0]);
                         return Sign(x.compare(y));
                     }});
    return kinds;
}

TEST(EncodeComponent, ByteOrderIsValueOrderForRandomValues) {
    std::mt19937 g(20261218);
    for (const Kind& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        std::vector<Bytes> values;
        for (int i = 0; i < 300; ++i) values.push_back(kind.make(g));
        for (bool descending : {false, true}) {
            SCOPED_TRACE(descending ? "descending" : "ascending");
            std::vector<Bytes> encoded;
            for (const Bytes& v : values) encoded.push_back(Encode(kind.field, v, descending));
            for (size_t i = 0; i < values.size(); ++i) {
                for (size_t j = i; j < values.size(); j += 7) {
                    int expected = kind.compare(values[i], values[j]);
                    if (descending) expected = -expected;
                    ASSERT_EQ(CompareBytes(encoded[i], encoded[j]), expected)
                        << "values " << i << " and " << j;
                }
            }
        }
    }
}

// Keys of a declared table: components in declaration order, each its
// field's width, each with its own direction; blank detection per key.
TEST(EncodeKeyValue, ConcatenatesComponentsOfTheRecord) {
    test::TestTable t;
    test::MakeSermonTable(t);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    auto* record = static_cast<uint8_t*>(h->record);
    std::memset(record, ' ', 40);
    std::memcpy(record, "Grace", 5);
    const int32_t date = 80000;
    std::memcpy(record + 40, &date, 4);

    const KeyInfo& dateTitle = h->keys[1];  // -SER:DATE, SER:TITLE
    ASSERT_EQ(KeyValueLength(dateTitle), 44u);
    Bytes value(44);
    EncodeKeyValue(dateTitle, value.data(), record);
    EXPECT_EQ(Bytes(value.begin(), value.begin() + 4),
              Encode(h->fields[1], Raw(date), true));
    EXPECT_EQ(Bytes(value.begin() + 4, value.end()),
              Encode(h->fields[0], Bytes(record, record + 40)));

    // The title key ignores case: "GRACE" and "grace" give one value.
    const KeyInfo& title = h->keys[0];
    Bytes a(40), b(40);
    std::memcpy(record, "GRACE", 5);
    EncodeKeyValue(title, a.data(), record);
    std::memcpy(record, "grace", 5);
    EncodeKeyValue(title, b.data(), record);
    EXPECT_EQ(a, b);
}

TEST(EncodeKeyValue, OemTablesCollateThroughTheOemSet) {
    test::TestTable t;
    test::MakeSermonTable(t);
    t.raw().attributes = ZVL_DECL_OEM;
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    auto* record = static_cast<uint8_t*>(h->record);
    std::memset(record, ' ', 40);
    record[0] = 0xD5;  // O with tilde
    Bytes tilde(40), plain(40);
    EncodeKeyValue(h->keys[0], tilde.data(), record);
    record[0] = 'O';
    EncodeKeyValue(h->keys[0], plain.data(), record);
    EXPECT_EQ(tilde, plain);
}

TEST(IsBlankKey, EveryComponentMustBeBlank) {
    test::TestTable t;
    test::FieldListBytes f;
    f.Text(0, "T:FIXED", 4)
        .Text(4, "T:C", 4, "", ZVL_TYPE_CSTRING)
        .Text(8, "T:P", 4, "", ZVL_TYPE_PSTRING)
        .Scalar(12, "T:N", ZVL_TYPE_LONG)
        .Group(16, "T:G")
        .Text(0, "T:G1", 2)
        .End()
        .End();
    t.SetFields(f, 18);
    t.AddKey("T:ALL", ZVL_KEY_EXCLUDE_BLANK, {1, 2, 3, 4, 5});
    t.AddKey("T:KEEP", 0, {1});
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    auto* r = static_cast<uint8_t*>(h->record);
    auto blankRecord = [&] {
        std::memset(r, 0, 18);
        std::memset(r, ' ', 4);
        r[5] = 'x';  // after the terminator: still blank
        r[9] = 'y';  // beyond a zero count: still blank
        std::memset(r + 16, ' ', 2);
    };
    blankRecord();
    EXPECT_EQ(IsBlankKey(h->keys[0], r), 1);
    EXPECT_EQ(IsBlankKey(h->keys[1], r), 0);  // the key keeps blank entries

    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t value;
    };
    const Case notBlank[] = {{"fixed text", 2, 'a'}, {"cstring", 4, 'a'}, {"pstring count", 8, 1},
                             {"number", 13, 1},      {"group", 17, 0}};
    for (const Case& c : notBlank) {
        SCOPED_TRACE(c.what);
        blankRecord();
        r[c.offset] = c.value;
        EXPECT_EQ(IsBlankKey(h->keys[0], r), 0);
    }
}

}  // namespace
}  // namespace zvl
