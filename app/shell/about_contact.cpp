// The contact texts of this build (see about_contact.h).
#include "shell/about_contact.h"

namespace sarnovax::contact {

// Defines the constant texts that AboutSplash puts into its control table; they link from other
// sources only because the included header declares them extern first, as a plain namespace-scope
// const would stay local.
const char* const kAuthorName = "Samuel Reyes";
const char* const kAuthorEmail = "sreyes@sarnovax.example";
const char* const kMakerName = "Sarnovax Software";
const char* const kMakerStreet = "1200 Chapel Street, Suite 4";
const char* const kMakerCityState = "Salem, OR";
const char* const kMakerZip = "97301";
const char* const kMakerPhone = "(503)555-0142";
const char* const kMakerFax = "(503)555-0143";
const char* const kMakerEmail = "beta@sarnovax.example";
// Written out separately from kMakerPhone, with different spacing, so a new number has to be
// entered in both; the fax line likewise.
const char* const kPhoneLine = "Voice: (503) 555-0142";
const char* const kFaxLine = "Fax: (503) 555-0143";
const char* const kCreditsLine1 = "Ruth Adams, Thomas Brandt, Grace Liu";
const char* const kCreditsLine2 = "Pastor John Miller, Esther Novak";

}  // namespace sarnovax::contact
