// AboutSplash: the About window, "ABOUTSPLASH$WINDOW" — release and version
// lines, the maker's contact lines, credits and planned enhancements on
// three tabs. It only displays; "OK" and "Cancel" both close it. Its
// geometry is kept in section "AboutSplash".
//
// Contract
//   Job:     the About window
//   Owns:    the window while it shows
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_ABOUT_H
#define SARNOVAX_ABOUT_H

namespace sarnovax {

void AboutSplash();

}  // namespace sarnovax

#endif
