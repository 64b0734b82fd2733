// Sampling of key ranges for the list thumb, and placing a key among the
// samples.
#include "browse_thumb.h"

#include <algorithm>
#include <cstring>

#include "tsrun_text.h"

namespace sarnovax {
namespace {

// Turns the first and last key of an order into a hundred spaced sample keys, and turns a key back
// into a thumb position by finding the first sample not below it. For text, the characters after
// the shared prefix become a number, the numbers in between are interpolated, and each is written
// back as letters. The letter table behind those digits is built once, on first use, and shared by
// the helpers. Dates are interpolated directly as day numbers.
constexpr int kDigits = 4;

// Walking the codes upwards keeps the letters in byte order, so a higher digit also means a higher
// byte.
std::string BuildAlphabet() {
    std::string letters;
    for (int c = 1; c <= 255; ++c) {
        char folded = static_cast<char>(c);
        Tes_isflower(&folded, 1);
        // An upper-case letter is one that has a different lower-case form.
        if (static_cast<unsigned char>(folded) != c) letters.push_back(static_cast<char>(c));
    }
    return letters;
}

const std::string& Alphabet() {
    static const std::string letters = BuildAlphabet();
    return letters;
}

char Upper(char c) {
    return static_cast<char>(Tes_isftoupper(static_cast<unsigned char>(c)));
}

// Letters count from 1 because 0 is kept for whatever is not a capital after folding: 'b' gives 2,
// while '7' and '-' both give 0.
int64_t DigitOf(char c) {
    const std::string& letters = Alphabet();
    size_t place = letters.find(Upper(c));
    return place == std::string::npos ? 0 : static_cast<int64_t>(place) + 1;
}

size_t TrimmedLength(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

std::string Fixed(std::string_view s, size_t length) {
    std::string out(s.substr(0, std::min(s.size(), length)));
    out.resize(length, ' ');
    return out;
}

// The four characters after the prefix read as a number.
int64_t NumberAfter(std::string_view key, size_t prefix, int64_t base) {
    // Positions past the last non-blank count as digit 0, so a short key never reads out of range.
    // With base b, "AB" at prefix 0 gives 1*b^3 + 2*b^2.
    const size_t used = TrimmedLength(key);
    int64_t number = 0;
    for (int j = 0; j < kDigits; ++j) {
        size_t at = prefix + static_cast<size_t>(j);
        number = number * base + (at < used ? DigitOf(key[at]) : 0);
    }
    return number;
}

// Reverses NumberAfter, taking digits off the low end and filling the text from right to left.
std::string CharactersOf(int64_t number, int64_t base) {
    const std::string& letters = Alphabet();
    std::string out(kDigits, ' ');
    for (int j = kDigits - 1; j >= 0; --j) {
        int64_t digit = number % base;
        number /= base;
        out[static_cast<size_t>(j)] = digit == 0 ? ' ' : letters[static_cast<size_t>(digit - 1)];
    }
    return out;
}

// Serves the two end samples, where CharactersOf would turn a figure such as '7' into a blank.
std::string UpperCharactersAfter(std::string_view key, size_t prefix) {
    const size_t used = TrimmedLength(key);
    std::string out;
    for (int j = 0; j < kDigits; ++j) {
        size_t at = prefix + static_cast<size_t>(j);
        out.push_back(at < used ? Upper(key[at]) : ' ');
    }
    return out;
}

}  // namespace

std::string_view ThumbAlphabet() { return Alphabet(); }

std::vector<std::string> SampleTextKeys(std::string_view lowKey, std::string_view highKey,
                                        size_t length) {
    const std::string& letters = Alphabet();
    const int64_t base = static_cast<int64_t>(letters.size()) + 1;
    std::string low = Fixed(lowKey, length);
    std::string high = Fixed(highKey, length);
    const size_t highUsed = TrimmedLength(high);
    // The padding must come before the prefix is measured: with length 6 and both keys "AB", the
    // padded last key differs from the first at prefix 2, which leaves a range to sample.
    if (highUsed < length) {
        high.resize(highUsed);
        high.resize(length + 1, letters.back());
    }
    size_t prefix = 0;
    while (prefix < low.size() && prefix < high.size() && low[prefix] == high[prefix]) ++prefix;
    const std::string common = low.substr(0, prefix);

    const int64_t lowNumber = NumberAfter(low, prefix, base);
    const int64_t highNumber = NumberAfter(high, prefix, base);
    // A hundred samples have 99 gaps. The division truncates, so numbers less than 99 apart give
    // step 0, and samples 2 to 99 all repeat the first number.
    const int64_t step = (highNumber - lowNumber) / (kThumbEntries - 1);

    std::vector<std::string> entries;
    entries.reserve(kThumbEntries);
    for (int i = 1; i <= kThumbEntries; ++i) {
        std::string tail;
        if (i == 1)
            tail = UpperCharactersAfter(low, prefix);
        else if (i == kThumbEntries)
            tail = UpperCharactersAfter(high, prefix);
        else
            tail = CharactersOf(lowNumber + step * (i - 1), base);
        // Near the end of the field the tail is cut: length 6 with a prefix of 4 keeps two of its
        // four characters.
        entries.push_back(Fixed(common + tail, length));
    }
    return entries;
}

std::vector<int32_t> SampleDateKeys(int32_t low, int32_t high) {
    std::vector<int32_t> entries;
    entries.reserve(kThumbEntries);
    for (int i = 1; i <= kThumbEntries; ++i) {
        if (i == 1) {
            entries.push_back(low);
        } else if (i == kThumbEntries) {
            entries.push_back(high);
        } else {
            // Days 1000 to 1198 give 1002 for i = 2 and 1098 for i = 50; fractions are dropped.
            double offset = static_cast<double>(high - low) * (i - 1) / (kThumbEntries - 1);
            entries.push_back(low + static_cast<int32_t>(offset));
        }
    }
    return entries;
}

namespace {
int PositionOf(int place) {
    if (place <= 1) return 0;
    if (place > kThumbEntries) return 100;
    return place;
}
}  // namespace

int PlaceTextKey(const std::vector<std::string>& entries, std::string_view key) {
    if (entries.empty()) return 0;
    std::string upper(key);
    for (char& c : upper) c = Upper(c);
    int place = 1;
    while (place <= static_cast<int>(entries.size())) {
        std::string entry = entries[static_cast<size_t>(place - 1)];
        for (char& c : entry) c = Upper(c);
        // Cutting or padding the key to the entry's size keeps memcmp inside both strings.
        std::string probe = Fixed(upper, entry.size());
        if (std::memcmp(entry.data(), probe.data(), entry.size()) >= 0) break;
        ++place;
    }
    return PositionOf(place);
}

int PlaceDateKey(const std::vector<int32_t>& entries, int32_t key) {
    if (entries.empty()) return 0;
    // With samples 1000, 1002, 1004 and so on, key 1003 stops at place 3. A key above the last
    // sample ends at place 101, which PositionOf turns into 100.
    int place = 1;
    while (place <= static_cast<int>(entries.size()) && entries[static_cast<size_t>(place - 1)] < key)
        ++place;
    return PositionOf(place);
}

}  // namespace sarnovax
