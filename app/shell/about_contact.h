// The build's contact texts: who made this release and where testers send
// their registration. The About window, the tester registration form and
// the printed registration form show them; change them here for a build.
//
// Contract
//   Job:     the build's contact texts for the About window and the tester
//            registration
//   Owns:    nothing: constants
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_ABOUT_CONTACT_H
#define SARNOVAX_ABOUT_CONTACT_H

namespace sarnovax::contact {

extern const char* const kAuthorName;
extern const char* const kAuthorEmail;
// The maker's name and postal address, as three lines; the ZIP code stands
// apart on the printed form.
extern const char* const kMakerName;
extern const char* const kMakerStreet;
extern const char* const kMakerCityState;
extern const char* const kMakerZip;
extern const char* const kMakerPhone;  // edited "(###)###-####"
extern const char* const kMakerFax;
extern const char* const kMakerEmail;
// The About window's telephone and fax lines.
extern const char* const kPhoneLine;
extern const char* const kFaxLine;
// The two lines of credited names.
extern const char* const kCreditsLine1;
extern const char* const kCreditsLine2;

}  // namespace sarnovax::contact

#endif
