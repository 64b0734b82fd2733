// The block cipher and key schedule: hand-worked blocks, exact inversion,
// and the order in which the password's characters feed the key.
#include "os_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace zvl {
namespace {

std::array<uint32_t, 16> Words(const unsigned char* bytes) {
    std::array<uint32_t, 16> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 | uint32_t{bytes[4 * i + 2]} << 16 |
               uint32_t{bytes[4 * i + 3]} << 24;
    return w;
}

void PutWords(const std::array<uint32_t, 16>& w, unsigned char* bytes) {
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(w[i] >> (8 * b));
}

TEST(Cipher, HandWorkedBlocks) {
    // A zero key word exchanges all bits of words i and 0 (j = 0) and adds
    // nothing: the sixteen steps rotate the block by one word.
    CipherKey zero{};
    std::array<uint32_t, 16> in{};
    for (int i = 0; i < 16; ++i) in[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
    unsigned char block[64];
    PutWords(in, block);
    EncipherBlock(&zero, block);
    std::array<uint32_t, 16> out = Words(block);
    EXPECT_EQ(out[0], in[15]);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out[i], in[i - 1]) << i;

    // A key word whose low four bits are its own index pairs the word with
    // itself: it just gets the key word added (modulo 2^32).
    CipherKey self{};
    for (uint32_t i = 0; i < 16; ++i) self.k[i] = 0xFFFFFFF0u + i;
    std::array<uint32_t, 16> ones{};
    ones.fill(0x00000020u);
    PutWords(ones, block);
    EncipherBlock(&self, block);
    out = Words(block);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0x20u + 0xFFFFFFF0u + i) << i;
    // Bytes are little-endian words.
    EXPECT_EQ(block[0], 0x10);
    EXPECT_EQ(block[3], 0x00);
}

TEST(Cipher, DecipherUndoesEncipherForAnyKey) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 200; ++round) {
        CipherKey key;
        for (uint32_t& w : key.k) w = rng();
        unsigned char plain[64], block[64];
        for (unsigned char& c : plain) c = static_cast<unsigned char>(rng());
        std::memcpy(block, plain, 64);
        EncipherBlock(&key, block);
        EXPECT_NE(std::memcmp(block, plain, 64), 0);
        DecipherBlock(&key, block);
        ASSERT_EQ(std::memcmp(block, plain, 64), 0) << "round " << round;
    }
}

TEST(Cipher, KeyScheduleTakesCharactersSecondFirstWithTheTerminator) {
    // "abc" feeds b, c, terminator, a, b, c, terminator, a, ... ; byte value
    // plus step number goes to position (m * step) mod 64.
    const char order[4] = {'b', 'c', '\0', 'a'};
    unsigned char bytes[64];
    for (uint32_t i = 0; i < 64; ++i)
        bytes[(kCipherMultiplier * i) % 64] = static_cast<unsigned char>(order[i % 4] + i);
    CipherKey expected;
    std::array<uint32_t, 16> w = Words(bytes);
    std::memcpy(expected.k, w.data(), sizeof expected.k);
    EncipherBlock(&expected, &expected);
    EncipherBlock(&expected, &expected);

    CipherKey made;
    MakeCipherKey("abc", &made);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(made.k[i], expected.k[i]) << i;

    // A one-character change anywhere changes the key.
    CipherKey other;
    MakeCipherKey("abd", &other);
    EXPECT_NE(std::memcmp(made.k, other.k, sizeof made.k), 0);
}

TEST(Cipher, SelfEncipherReadsTheKeyAsItChanges) {
    // The key schedule enciphers the key with itself in place: step i uses
    // key word i as the earlier steps left it, which differs from
    // enciphering a copy with the untouched key.
    CipherKey key;
    for (uint32_t i = 0; i < 16; ++i) key.k[i] = 0x9E3779B9u * (i + 1);
    CipherKey inPlace = key;
    EncipherBlock(&inPlace, &inPlace);
    std::array<uint32_t, 16> original{};
    std::memcpy(original.data(), key.k, sizeof key.k);
    unsigned char bytes[64];
    PutWords(original, bytes);
    EncipherBlock(&key, bytes);
    std::array<uint32_t, 16> viaCopy = Words(bytes);
    EXPECT_NE(std::memcmp(viaCopy.data(), inPlace.k, sizeof inPlace.k), 0);
    // Both are still the plain transform of their own key: the copy form
    // deciphers back with the untouched key.
    DecipherBlock(&key, bytes);
    EXPECT_EQ(Words(bytes), original);
}

}  // namespace
}  // namespace zvl
