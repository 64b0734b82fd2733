// Page images: the field layout SerializePage writes, prefix sharing,
// when compression is used, round trips through ParsePage, and every kind
// of damaged image ParsePage must refuse without touching memory it does
// not own.
#include "page_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "btree_test_support.h"
#include "format.h"
#include "run_length.h"

namespace zvl {
namespace {

using test::E;
using test::ErrorText;
using test::ImageOf;

// The fixture for the plain leaf cases. Totals are 9 (5 + 4) and 11 (7 + 4). At level 0 its image
// puts the first entry at bytes 13 to 26 and the second at 27 to 40, so the stored length is 41.
// LeafLayout and the edits in DamagedImagesAreRefused count on these positions, so changing a key
// or payload here moves all of them.
std::vector<EntryPtr> Two() {
    std::vector<EntryPtr> v;
    v.push_back(E("apple", "pay1"));
    v.push_back(E("apricot", "pay2"));
    return v;
}

TEST(PageImage, LeafLayout) {
    std::vector<uint8_t> img = ImageOf(Two(), 0);
    ASSERT_EQ(img.size(), 256u);
    EXPECT_EQ(Get32(img.data()), 0u);         // imageOffset left for the writer
    EXPECT_EQ(Get16(img.data() + 4), 41u);    // stored
    EXPECT_EQ(Get16(img.data() + 6), 41u);    // unpacked
    // The estimate charges each leaf entry its total plus 5 for flags and both lengths: 9 + 5 and
    // 11 + 5, giving 43. It ignores sharing, so it is 2 above the real 41, the two bytes of "ap"
    // that the second entry leaves out.
    EXPECT_EQ(Get16(img.data() + 8), 13u + 14 + 16);
    EXPECT_EQ(Get16(img.data() + 10), 2u);
    EXPECT_EQ(img[12], 0);
    // The flag byte 0xC0 is 0x80 | 0x40 with a shared count of 0, as a first entry must have.
    // Total 9 and key length 5 follow, low byte first, then key and payload with nothing between
    // them.
    const uint8_t first[] = {0xC0, 9, 0, 5, 0, 'a', 'p', 'p', 'l', 'e', 'p', 'a', 'y', '1'};
    EXPECT_EQ(std::vector<uint8_t>(img.begin() + 13, img.begin() + 27), std::vector<uint8_t>(first, first + 14));
    // "ap" shared, both lengths differ from the previous entry's
    const uint8_t second[] = {0xC2, 11, 0, 7, 0, 'r', 'i', 'c', 'o', 't', 'p', 'a', 'y', '2'};
    EXPECT_EQ(std::vector<uint8_t>(img.begin() + 27, img.begin() + 41), std::vector<uint8_t>(second, second + 14));
    for (size_t i = 41; i < img.size(); ++i) ASSERT_EQ(img[i], 0xB0) << i;
}

// Both entries have total 73 and key length 71, so the second needs neither length. They agree on
// 70 bytes, but the count has only six bits, so the flag byte is just 63 and the seven remaining
// common bytes are written again.
TEST(PageImage, SharedPrefixIsCappedAt63WithoutLengths) {
    std::string common(70, 'x');
    std::vector<EntryPtr> v;
    v.push_back(E(common + "a", "12"));
    v.push_back(E(common + "b", "34"));
    std::vector<uint8_t> img = ImageOf(v, 0);
    // Header, then the first entry's flag byte and two lengths (5), then its 73 bytes: the second
    // entry starts at 91. Its own cost is one flag byte plus 73 - 63 = 10, so the unpacked length
    // comes to 102.
    size_t second = 13 + 5 + 73;
    EXPECT_EQ(img[second], 0x3F);
    EXPECT_EQ(img[second + 1], 'x');  // bytes resume at position 63
    EXPECT_EQ(Get16(img.data() + 6), second + 1 + (73 - 63));
    ParsedPage back = ParsePage(img.data(), img.size());
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(test::KeyOf(back.entries[1].get()), common + "b");
}

TEST(PageImage, CompressionOnlyWhenItSavesAUnit) {
    // One entry whose image is 300 bytes; a 45-byte run compresses it to
    // 260, still two units, so it is stored as it is.
    std::string payload;
    // Upper and lower case alternate, so no two neighbouring bytes are equal and this part offers
    // no run. With the key's 1 byte, the payload's 281, the 5 bytes of flags and lengths and the
    // 13 of the header, the image is 300 bytes.
    for (int i = 0; i < 200; ++i) payload += static_cast<char>(i % 2 ? 'a' + i % 26 : 'A' + i % 26);
    payload += std::string(45, '\xAA');
    for (int i = 0; i < 36; ++i) payload += static_cast<char>('a' + i % 26);
    std::vector<EntryPtr> v;
    v.push_back(E("k", payload));
    std::vector<uint8_t> img = ImageOf(v, 0);
    ASSERT_EQ(Get16(img.data() + 6), 300u);
    std::vector<uint8_t> packed(300);
    // Compresses the same 287 stream bytes (300 - 13) directly, to prove that compression would
    // have shortened them. Without this the next checks would also pass for data that does not
    // compress at all.
    size_t c = CompressRuns(img.data() + 13, 287, packed.data());
    ASSERT_EQ(13 + c, 260u);
    EXPECT_EQ(Get16(img.data() + 4), 300u);
    EXPECT_EQ(img.size(), 512u);

    // With a long run the image shrinks by units and still parses back.
    v[0] = E("k", std::string(2000, 'z') + "end");
    img = ImageOf(v, 0);
    EXPECT_LT(Get16(img.data() + 4), Get16(img.data() + 6));
    EXPECT_EQ(img.size(), 256u);
    ParsedPage back = ParsePage(img.data(), img.size());
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(test::PayloadOf(back.entries[0].get()), std::string(2000, 'z') + "end");
}

// The child array takes 4 bytes per entry from offset 13, so the third child is at 13 + 8 = 21.
// The second child is 0 on purpose: ParsePage refuses negative numbers only, and 0 must survive
// the round trip.
TEST(PageImage, InteriorRoundTrip) {
    std::vector<EntryPtr> v;
    v.push_back(E(""));
    v.push_back(E("m"));
    v.push_back(E("t"));
    v[0]->child = 7;
    v[1]->child = 0;
    v[2]->child = 1234567;
    std::vector<uint8_t> img = ImageOf(v, 2);
    EXPECT_EQ(Get32(img.data() + 13), 7u);
    EXPECT_EQ(Get32(img.data() + 21), 1234567u);
    ParsedPage back = ParsePage(img.data(), img.size());
    EXPECT_EQ(back.level, 2);
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.entries[0]->child, 7);
    EXPECT_EQ(test::KeyOf(back.entries[2].get()), "t");
    EXPECT_EQ(back.entries[2]->child, 1234567);
    // An interior entry is charged its total plus 9, the 5 of a leaf entry and 4 for its child
    // number: 0 + 9, 1 + 9 and 1 + 9.
    EXPECT_EQ(back.storedEstimate, 13u + 9 + 10 + 10);
}

// The image of a page built field by field from the layout, the plain way:
// what SerializeEntries must produce byte for byte, however it gets there.
std::vector<uint8_t> ImageByTheLayout(const std::vector<EntryPtr>& entries, uint8_t level, uint32_t estimate) {
    std::vector<uint8_t> header(13, 0), stream;
    Put16(header.data() + 8, estimate);
    Put16(header.data() + 10, static_cast<uint32_t>(entries.size()));
    header[12] = level;
    // All child numbers go in before any entry bytes, so the header grows to 13 + 4 x count and
    // the stream is kept apart until both are complete.
    for (const EntryPtr& e : entries)
        if (level > 0) {
            uint8_t child[4];
            Put32(child, static_cast<uint32_t>(e->child));
            header.insert(header.end(), child, child + 4);
        }
    const Entry* prev = nullptr;
    for (const EntryPtr& e : entries) {
        uint32_t shared = 0;
        // Sharing runs over the whole entry, across the end of the key into the payload, and stops
        // at the shorter total. It is counted byte by byte so that it does not lean on the
        // CommonBytes call that SerializeEntries uses.
        if (prev != nullptr)
            while (shared < 63 && shared < prev->totalLength && shared < e->totalLength &&
                   prev->bytes()[shared] == e->bytes()[shared])
                ++shared;
        const bool total = prev == nullptr || prev->totalLength != e->totalLength;
        const bool key = prev == nullptr || prev->keyLength != e->keyLength;
        stream.push_back(static_cast<uint8_t>((total ? 0x80 : 0) | (key ? 0x40 : 0) | shared));
        uint8_t length[2];
        if (total) { Put16(length, e->totalLength); stream.insert(stream.end(), length, length + 2); }
        if (key) { Put16(length, e->keyLength); stream.insert(stream.end(), length, length + 2); }
        stream.insert(stream.end(), e->bytes() + shared, e->bytes() + e->totalLength);
        prev = e.get();
    }
    const uint32_t unpacked = static_cast<uint32_t>(header.size() + stream.size());
    Put16(header.data() + 6, unpacked);
    // Compressed only when that makes the slot at least one unit smaller.
    std::vector<uint8_t> packed(stream.size() + 10);
    // Only the stream is compressed; header and child array stay plain. That is what lets
    // FillChildArray write child numbers into a finished image.
    const size_t c = CompressRuns(stream.data(), stream.size(), packed.data());
    std::vector<uint8_t> image = header;
    if (c < stream.size() && RoundUpToUnit(static_cast<uint32_t>(header.size() + c)) < RoundUpToUnit(unpacked))
        image.insert(image.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(c));
    else
        image.insert(image.end(), stream.begin(), stream.end());
    // The stored length depends on which stream was chosen, so it is set last, but before the
    // padding: afterwards image.size() would be the slot size instead.
    Put16(image.data() + 4, static_cast<uint32_t>(image.size()));
    image.resize(RoundUpToUnit(static_cast<uint32_t>(image.size())), 0xB0);
    return image;
}

// Pages of the kinds tables make: record pages (a number, then fields with
// runs of padding), key pages whose keys share long beginnings (past 63
// bytes too), lengths that change or repeat, leaves and interior pages; each
// serialised, compared with the layout, and parsed back.
TEST(PageImage, SameBytesAsTheLayoutForATableOfPages) {
    // The fixed seed repeats the same pages on each run of a build, so the round number in a
    // failure message is enough to find the page again.
    std::mt19937 rng(16);
    for (int round = 0; round < 400; ++round) {
        const uint8_t level = round % 5 == 4 ? static_cast<uint8_t>(1 + rng() % 3) : 0;
        const size_t count = 1 + rng() % 120;
        // Every third round draws a common beginning of up to 89 bytes, which crosses the 63-byte
        // limit of the shared count; the others stay at 5 or below.
        const size_t common = round % 3 == 0 ? rng() % 90 : rng() % 6;
        const bool fixedLengths = round % 2 == 0;
        std::vector<std::string> keys;
        while (keys.size() < count) {
            std::string key(common, 'p');
            const size_t tail = fixedLengths ? 4 : rng() % 12;
            // Every fourth round uses three byte values and, being even, a tail of 4, so there are
            // only 81 different keys. That makes duplicates and long shared parts likely.
            for (size_t i = 0; i < tail; ++i) key += static_cast<char>(rng() % (round % 4 == 0 ? 3 : 256));
            keys.push_back(key);
        }
        // ParsePage demands strictly ascending keys, so duplicates must go as well. std::string
        // orders bytes as unsigned and puts a prefix first, which agrees with FollowsInOrder. At
        // least one key is left, as a page with no entries would be refused.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<EntryPtr> entries;
        uint32_t estimate = 13;
        for (const std::string& key : keys) {
            std::string payload;
            if (level == 0) {
                const size_t fields = fixedLengths ? 3 : rng() % 5;
                for (size_t f = 0; f < fields; ++f) {
                    payload += std::string(1 + rng() % 9, static_cast<char>('a' + rng() % 26));
                    payload += std::string(rng() % 30, rng() % 2 ? ' ' : '\0');
                }
            }
            entries.push_back(E(key, payload));
            entries.back()->child = level > 0 ? static_cast<int32_t>(rng() % 100000) : 0;
            estimate += EntrySize(entries.back().get(), level);
        }
        // Rounding 15000 up to units of 256 gives 15104, the largest slot allowed. Larger pages
        // could end in kSlotTooLarge, which is tested separately below.
        if (estimate > 15000) continue;
        std::vector<const Entry*> raw;
        for (const EntryPtr& e : entries) raw.push_back(e.get());
        const std::vector<uint8_t> image = SerializeEntries(raw.data(), raw.size(), level, estimate);
        ASSERT_EQ(image, ImageByTheLayout(entries, level, estimate)) << "round " << round;
        ParsedPage back = ParsePage(image.data(), image.size());
        ASSERT_EQ(back.entries.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // CompareKeys covers the key alone, so payload and child number need their own checks.
            ASSERT_EQ(CompareKeys(back.entries[i].get(), entries[i].get()), 0) << "round " << round << " entry " << i;
            ASSERT_EQ(test::PayloadOf(back.entries[i].get()), test::PayloadOf(entries[i].get()));
            ASSERT_EQ(back.entries[i]->child, entries[i]->child);
        }
    }
}

TEST(PageImage, OverlongPagesAreInternalErrors) {
    std::vector<EntryPtr> v = Two();
    std::vector<const Entry*> raw = {v[0].get(), v[1].get()};
    // The first entry ends at 27 and the second needs 14 bytes more, 41 in all, so 40 is the
    // largest estimate that must fail. The check comes before the entry is written, which keeps
    // the encoder inside its buffer.
    EXPECT_EQ(test::FatalTextOf([&] { SerializeEntries(raw.data(), 2, 0, 40); }), ErrorText(check::kOverEstimate));
    // 15093-byte entries cannot be compressed into one slot.
    std::string noise;
    // Each byte differs from its neighbour, by 7 or by the wrap at 251, so there is no run to
    // compress.
    for (int i = 0; i < 15000; ++i) noise += static_cast<char>(i * 7 % 251);
    std::vector<EntryPtr> big;
    big.push_back(E("a", noise));
    big.push_back(E("b", noise));
    std::vector<const Entry*> rawBig = {big[0].get(), big[1].get()};
    // The keys differ in their first byte, so nothing is shared and the image needs 13 + 5 + 15001
    // + 1 + 15001 = 30021 bytes. The estimate of 60000 lies well above that, so the overestimate
    // check stays quiet and the slot check is the one reached.
    EXPECT_EQ(test::FatalTextOf([&] { SerializeEntries(rawBig.data(), 2, 0, 60000); }),
              ErrorText(check::kSlotTooLarge));
}

// Entries are stored with the bytes they share with the one before; the
// order check reads the rest and must still refuse every pair out of order,
// however much of the pair is shared (keys, payloads, the whole shorter key).
TEST(PageImage, PairsOutOfOrderAreRefusedWhateverTheyShare) {
    const std::string longKey(70, 'k');
    // In the two "beginning" pairs both entries hold the same 13 bytes, "prefix-longer", split
    // differently into key and payload. All 13 are shared, more than the shorter key's 6, so no
    // key byte is left to compare and the key lengths alone decide. In the pairs with longKey the
    // count stops at 63, and the comparison has to go on to byte 70 to find the difference.
    struct Pair {
        const char* what;
        std::string firstKey, firstPayload, secondKey, secondPayload;
        bool inOrder;
    } pairs[] = {
        {"ascending after a shared part", "table1-abc", "p", "table1-abd", "p", true},
        {"descending after a shared part", "table1-abd", "p", "table1-abc", "p", false},
        {"descending after a shared part, the second longer", "table1-b", "", "table1-az", "", false},
        {"descending with nothing shared, the second longer", "b", "", "az", "", false},
        {"equal keys, payloads differ", "same", "one", "same", "two", false},
        {"equal keys and payloads", "same", "p", "same", "p", false},
        {"second is a beginning of the first", "prefix-longer", "", "prefix", "-longer", false},
        {"first is a beginning of the second", "prefix", "-longer", "prefix-longer", "", true},
        {"shared beyond the counted 63 bytes, ascending", longKey + "a", "", longKey + "b", "", true},
        {"shared beyond the counted 63 bytes, descending", longKey + "b", "", longKey + "a", "", false},
        {"empty first key", "", "p", "a", "", true},
    };
    for (const Pair& c : pairs) {
        std::vector<EntryPtr> v;
        v.push_back(E(c.firstKey, c.firstPayload));
        v.push_back(E(c.secondKey, c.secondPayload));
        std::vector<uint8_t> img = ImageOf(v, 0);
        // SerializeEntries does not check the order of its input, so a wrongly ordered page can be
        // encoded here and the refusal has to come from ParsePage. An empty text means the page
        // was accepted.
        const std::string refusal = test::FatalTextOf([&] { ParsePage(img.data(), img.size()); });
        EXPECT_EQ(refusal, c.inOrder ? std::string() : ErrorText(check::kBadStream)) << c.what;
    }
}

TEST(PageImage, DamagedImagesAreRefused) {
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // At level 1 the two child numbers occupy bytes 13 to 20, so the edit at 17 hits the second
    // one; 0xFFFFFFF0 reads back as -16.
    std::vector<EntryPtr> interior;
    interior.push_back(E(""));
    interior.push_back(E("q"));
    interior[1]->child = 3;
    std::vector<EntryPtr> runs;
    runs.push_back(E("k", std::string(3000, 'z')));
    // Edits without their own entries work on the image of Two(): flags at 13 and 27, totals at 14
    // and 28, key lengths at 16 and 30, unshared bytes from 18 and 32. For example, 'a' at 32
    // turns "apricot" into "apaicot", which sorts before "apple". Lengths set to 45 leave 4 bytes
    // after the last entry, and 40 cuts its last byte off.
    struct Case {
        const char* what;
        // ParsePage tests the buffer length and then the stored length before anything else, so
        // these two faults give kSlotMismatch and the rest kBadStream.
        int expected;
        Edit edit;
        const std::vector<EntryPtr>* entries = nullptr;
        uint8_t level = 0;
        size_t length = 0;  // 0: the whole image
    } cases[] = {
        {"shared prefix longer than the previous entry", check::kBadStream, [](auto& i) { i[27] = 0xC0 | 0x3F; }},
        {"first entry without lengths", check::kBadStream, [](auto& i) { i[13] = 0x00; }},
        {"key longer than the entry", check::kBadStream, [](auto& i) { Put16(i.data() + 16, 20); }},
        {"more entries than the stream holds", check::kBadStream, [](auto& i) { Put16(i.data() + 10, 3); }},
        {"no entries at all", check::kBadStream, [](auto& i) { Put16(i.data() + 10, 0); }},
        {"huge entry count on an interior page", check::kBadStream,
         [](auto& i) { i[12] = 1; Put16(i.data() + 10, 0xFFFF); }},
        {"stream ends before the unpacked length", check::kBadStream,
         [](auto& i) { Put16(i.data() + 4, 45); Put16(i.data() + 6, 45); }},
        {"unpacked length ends inside an entry", check::kBadStream,
         [](auto& i) { Put16(i.data() + 4, 40); Put16(i.data() + 6, 40); }},
        {"entry length past the stream", check::kBadStream, [](auto& i) { Put16(i.data() + 28, 200); }},
        {"stored longer than unpacked", check::kBadStream, [](auto& i) { Put16(i.data() + 4, 60); }},
        {"keys out of order", check::kBadStream, [](auto& i) { i[32] = 'a'; }},
        {"stored length beyond the slot", check::kSlotMismatch, [](auto& i) { Put16(i.data() + 4, 300); }},
        {"buffer shorter than a page header", check::kSlotMismatch, [](auto&) {}, nullptr, 0, 10},
        {"negative child", check::kBadStream, [](auto& i) { Put32(i.data() + 17, 0xFFFFFFF0u); }, &interior, 1},
        {"compressed literal past the end", check::kBadStream, [](auto& i) { i[13] = 0xFF; i[14] = 0x7F; }, &runs},
        {"compressed repeat past the length", check::kBadStream, [](auto& i) { i[13 + 1 + 7] = 0xFF; }, &runs},
    };
    std::vector<EntryPtr> two = Two();
    for (const Case& c : cases) {
        std::vector<uint8_t> img = ImageOf(c.entries ? *c.entries : two, c.entries ? c.level : 0);
        if (c.entries == &runs) {
            // The edits for this page aim at compressed bytes. Were the image stored plain, they
            // would hit entry flags and the expansion step would never run.
            ASSERT_LT(Get16(img.data() + 4), Get16(img.data() + 6));
        }
        c.edit(img);
        // Only the length passed on is shortened; 10 is less than the 13-byte header, so ParsePage
        // must stop before reading a field.
        size_t length = c.length ? c.length : img.size();
        EXPECT_EQ(test::FatalTextOf([&] { ParsePage(img.data(), length); }), ErrorText(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace zvl
