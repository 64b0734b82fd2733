// InternalError: the single report of a broken engine invariant.
//
// Most checks that fail guard the bytes of a data file: a page that cannot be
// read, a slot or an entry stream that does not decode, a tree whose levels
// do not fit. For those the report names the file and the page, in the
// user's words, so that a damaged file says what it is and what to do:
//   "sermon.dat: damaged at page 17 (check 1592): run zvl check sermon.dat"
//   "input/output error reading sermon.dat (page 17)"
// Every other check, and one met where no page is known, keeps the
// developer's form "Internal error : zvlbt line N".
#include "os_file.h"

#include "tsrun_driver.h"

#include <cstdio>
#include <string>

#include "data_file.h"
#include "format.h"
#include "os_errors.h"

namespace zvl {
namespace {

// The engine runs one call at a time per process (engine.h): one site.
const DataFile* siteFile = nullptr;
int32_t sitePage = 0;
bool siteReading = false;

// Checks that fail on the file's bytes wherever they are met, and those
// that mean it only while a page is read.
bool AboutTheTree(int line) { return line == check::kNoSeparator || line == check::kChildLevel; }
bool AboutTheRead(int line) {
    return line == check::kSlotMismatch || line == check::kBadStream || line == 2254 || line == 2266 ||
           AboutTheTree(line);
}

std::string OsErrorWords(int error) {
    switch (error) {
        case kOsGeneralFailure: return "input/output error";
        case kOsAccessDenied: return "access denied";
        case kOsInvalidHandle: return "the file handle is no longer valid";
        default: return "operating-system error " + std::to_string(error);
    }
}

}  // namespace

void NotePageInUse(const DataFile* f, int32_t page) {
    siteFile = f;
    sitePage = page;
}

void ForgetPageSite(const DataFile* f) {
    if (siteFile == f) siteFile = nullptr;
}

PageReadSite::PageReadSite(const DataFile* f, int32_t page) {
    NotePageInUse(f, page);
    siteReading = true;
}
PageReadSite::~PageReadSite() { siteReading = false; }

void InternalError(int line) {
    std::string text;
    const bool named = siteFile != nullptr && !siteFile->path.empty() &&
                       (siteReading ? AboutTheRead(line) : AboutTheTree(line));
    if (named && line == 2254) {
        text = OsErrorWords(TakeLastOsError()) + " reading " + siteFile->path + " (page " + std::to_string(sitePage) + ")";
    } else if (named) {
        text = siteFile->path + ": damaged at page " + std::to_string(sitePage) + " (check " + std::to_string(line) +
               "): run zvl check " + siteFile->path;
    } else {
        text = "Internal error : zvlbt line " + std::to_string(line);
    }
    siteReading = false;
    Tes_rterr(0, text.c_str());
}

}  // namespace zvl
