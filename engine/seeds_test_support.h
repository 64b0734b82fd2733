// ZVL_TEST_SEEDS: how much wider than by default the seeded and swept tests
// run. The test command exports it empty, which means "as by default".
#ifndef ZVL_SEEDS_TEST_SUPPORT_H
#define ZVL_SEEDS_TEST_SUPPORT_H

#include <cstdlib>

namespace zvl::test {

// The number set in ZVL_TEST_SEEDS, or 0 when it is unset, empty or not a
// positive number.
inline int TestSeeds() {
    const char* v = std::getenv("ZVL_TEST_SEEDS");
    const int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : 0;
}

}  // namespace zvl::test

#endif
