// The owner-password cipher: key schedule and the 64-byte block transform.
//
// A block and the key are sixteen little-endian 32-bit words. Each of the
// sixteen steps pairs word i with word j = k[i] mod 16, exchanges their bits
// where k[i] has zeros and adds k[i] to both; deciphering runs the steps
// backwards. The key schedule spreads the password's bytes over the key with
// the permutation P(i) = (kCipherMultiplier * i) mod 64 and then enciphers
// the key twice with itself, so a key word used at step i is the word as
// the earlier steps left it.
#include "os_file.h"

#include <cstring>
#include <string.h>

namespace zvl {
namespace {

void LoadWords(const void* bytes, uint32_t w[16]) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 |
               uint32_t{p[4 * i + 3]} << 24;
}

void StoreWords(const uint32_t w[16], void* bytes) {
    auto* p = static_cast<unsigned char*>(bytes);
    for (int i = 0; i < 16; ++i) {
        p[4 * i] = static_cast<unsigned char>(w[i]);
        p[4 * i + 1] = static_cast<unsigned char>(w[i] >> 8);
        p[4 * i + 2] = static_cast<unsigned char>(w[i] >> 16);
        p[4 * i + 3] = static_cast<unsigned char>(w[i] >> 24);
    }
}

// k may point at b itself: each step then reads the key word as it is now.
void EncipherWords(const uint32_t* k, uint32_t* b) {
    for (int i = 0; i < 16; ++i) {
        const uint32_t x = k[i];
        const int j = static_cast<int>(x & 15u);
        const uint32_t bi = b[i], bj = b[j];
        b[j] = ((bj & x) | (bi & ~x)) + x;
        b[i] = ((bi & x) | (bj & ~x)) + x;
    }
}

void DecipherWords(const uint32_t* k, uint32_t* b) {
    for (int i = 15; i >= 0; --i) {
        const uint32_t x = k[i];
        const int j = static_cast<int>(x & 15u);
        const uint32_t u = b[i] - x, v = b[j] - x;
        b[i] = (u & x) | (v & ~x);
        b[j] = (v & x) | (u & ~x);
    }
}

}  // namespace

void MakeCipherKey(const char* password, CipherKey* key) {
    static_assert(kCipherMultiplier % 2 == 1, "the key permutation needs an odd multiplier");
    if (password == nullptr) password = "";
    unsigned char bytes[64];
    const char* p = password;
    for (uint32_t i = 0; i < 64; ++i) {
        if (*p == '\0')
            p = password;
        else
            ++p;
        bytes[(kCipherMultiplier * i) % 64] = static_cast<unsigned char>(static_cast<unsigned char>(*p) + i);
    }
    LoadWords(bytes, key->k);
    explicit_bzero(bytes, sizeof bytes);
    EncipherWords(key->k, key->k);
    EncipherWords(key->k, key->k);
}

void EncipherBlock(const CipherKey* key, void* block64) {
    if (static_cast<const void*>(key) == block64) {
        EncipherWords(static_cast<CipherKey*>(block64)->k, static_cast<CipherKey*>(block64)->k);
        return;
    }
    uint32_t b[16];
    LoadWords(block64, b);
    EncipherWords(key->k, b);
    StoreWords(b, block64);
}

void DecipherBlock(const CipherKey* key, void* block64) {
    uint32_t b[16];
    LoadWords(block64, b);
    DecipherWords(key->k, b);
    StoreWords(b, block64);
}

}  // namespace zvl
