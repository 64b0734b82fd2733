// Thumb sampling: the hundred key values that stand for thumb positions 1 to
// 100 of an order, taken between the first and the last key of the order
// without reading the records in between.
//
// Text keys are read as numbers: after the prefix the first and last key
// share, the next four characters (upper-cased) are four digits in a base of
// the upper-case letters of Windows-1252 (A-Z and the accented capitals, in
// code order; any other character is digit 0). The hundred entries step
// evenly from the first key's number to the last's. A last key shorter than
// the field is padded with the alphabet's last letter, so that keys which
// continue it still sort before the last entry. Digit 0 becomes a blank.
//
// Contract
//   Job:     sample the hundred key values that stand for thumb positions
//            1-100 of an order
//   Owns:    nothing: the samples are returned to the caller
//   Threads: pure functions, any thread
//   Codes:   none
#ifndef SARNOVAX_BROWSE_THUMB_H
#define SARNOVAX_BROWSE_THUMB_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarnovax {

constexpr int kThumbEntries = 100;

// 100 entries of `length` bytes each (blank padded) for text keys.
std::vector<std::string> SampleTextKeys(std::string_view low, std::string_view high, size_t length);
// 100 day numbers for date keys.
std::vector<int32_t> SampleDateKeys(int32_t low, int32_t high);

// Thumb position for a key against sampled entries: the first entry not below
// the key decides; 0 at or before entry 1, 100 after entry 100. Text keys
// and entries are both compared upper-cased, as unsigned bytes: an entry's
// shared prefix keeps its stored case, and compared as stored a prefix such
// as "Occ" would sort after every upper-cased key and pin the thumb at 0.
int PlaceTextKey(const std::vector<std::string>& entries, std::string_view key);
int PlaceDateKey(const std::vector<int32_t>& entries, int32_t key);

// The letters of the sampling alphabet, in code order (for tests and docs).
std::string_view ThumbAlphabet();

}  // namespace sarnovax

#endif
