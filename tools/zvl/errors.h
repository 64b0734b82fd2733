// The meanings of the codes the driver sets, for the tool's messages.
//
// The driver reports failures as numbers (zarvelin.h): its own codes and
// operating-system error numbers passed through in their Windows-compatible
// form. Some numbers are both (2 is a missing table and a missing file, 32
// a lock that timed out and a sharing violation), so the meaning given
// covers each reading that can reach the tool.
#ifndef ZVL_TOOL_ERRORS_H
#define ZVL_TOOL_ERRORS_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl::tool {

struct ErrorMeaning {
    int32_t code;
    const char* meaning;
};

// Every code with a known meaning, in ascending order.
const std::vector<ErrorMeaning>& ErrorMeanings();

// The meaning of a code; "operating-system error N" for a number not in
// the table.
std::string ErrorMeaningOf(int32_t code);

// "FILE!TABLE: error 47 (meaning)" — what every failed driver call prints;
// table may be empty for a whole-file failure.
std::string DescribeError(const std::string& file, const std::string& table, int32_t code);

}  // namespace zvl::tool

#endif
