// BetaTesting: the tester registration form, "BETATESTING$WINDOW". Shows how
// a tester registers and edits the nine tester details (process state),
// which live in section "Beta Registration" of "sarnovax.ini" between runs
// and print as the registration form (PRINTREGISTRATIONFORM).
//
// Contract
//   Job:     the tester registration form and its details kept in the INI
//            file
//   Owns:    the window while it shows
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_BETA_TESTING_H
#define SARNOVAX_BETA_TESTING_H

#include <cstddef>

namespace sarnovax {

extern const char* const kTesterSection;  // "Beta Registration"
extern const char* const kTesterIniFile;  // "sarnovax.ini"

// One tester detail: its INI key, its place in Tester and its width.
struct TesterDetail {
    const char* key;
    char* value;
    size_t width;
};
// The nine details in form order.
const TesterDetail* TesterDetailTable(size_t* count);

// Reads the nine details from the INI section (a missing key reads as its
// default: blank), each cut to its width and blank-padded.
void LoadTesterDetails();
// Writes the nine details with their trailing blanks removed. Returns 0 or
// the first INI error.
int SaveTesterDetails();

void BetaTesting();

}  // namespace sarnovax

#endif
