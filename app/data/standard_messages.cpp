// The standard messages' texts, their composition and their display.
#include "standard_messages.h"

#include <cctype>

#include "tsrun_file_statements.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

// Strips trailing blanks only, so fixed-width field values can be set inside a sentence; an
// all-blank value becomes "".
std::string Clip(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented characters have where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Short names for the table of messages below. Button constants are added together to offer
// several, as in kYes + kNo, so each may appear only once in a sum.
constexpr int32_t kInformation = TES_ICON_INFORMATION;
constexpr int32_t kWarning = TES_ICON_EXCLAMATION;
constexpr int32_t kOk = TES_BUTTON_OK;
constexpr int32_t kYes = TES_BUTTON_YES;
constexpr int32_t kNo = TES_BUTTON_NO;
constexpr int32_t kCancel = TES_BUTTON_CANCEL;

// Ends the texts of messages 1, 3, 4 and 5, which halt the program whatever the answer. It brings
// its own full stop, so the text before it must not end in one.
const char* const kEnd = ".  Press OK to end this application.";

}  // namespace

// Code 90 takes the driver's own message and code in place of the runtime's. Any other code is
// printed as a number: code 5 with "Access Denied  " gives "Access Denied (5)".
std::string BuildErrorText(int32_t code, std::string_view runtimeMessage,
                           std::string_view driverCode, std::string_view driverMessage) {
    std::string text = code == 90
                           ? Clip(driverMessage) + " (" + Clip(driverCode) + ")"
                           : Clip(runtimeMessage) + " (" + std::to_string(code) + ")";
    // The cut comes after the code is appended, so an overlong message loses its closing code
    // first.
    if (text.size() > kErrorTextWidth) text.resize(kErrorTextWidth);
    return text;
}

// Reads the runtime's current error state, so call it before another statement can replace that
// error.
std::string CurrentErrorText() {
    return BuildErrorText(Tes_ERRCODE(), Tes_ERROR(), Tes_FILEERRORCODE(), Tes_FILEERROR());
}

// Only builds the message: nothing is shown and no runtime state is read, so the caller supplies
// the error text and code. errorCode affects message 15 alone; an unknown id gives nullopt.
std::optional<StandardMessage> ComposeStandardMessage(int id, std::string_view p1In,
                                                      std::string_view p2In,
                                                      std::string_view errorIn,
                                                      int32_t errorCode) {
    const std::string p1 = Clip(p1In);
    const std::string p2 = Clip(p2In);
    const std::string error = Clip(errorIn);
    // The plain form: information icon, a single OK button and no halt. Cases that must end the
    // program set haltText on the result.
    auto info = [&](const char* caption, std::string text) {
        return StandardMessage{id, caption, std::move(text), kInformation, kOk, kOk, nullptr, false};
    };
    switch (id) {
        case 1: {
            StandardMessage m = info("Invalid File", "Error: (" + error + ") accessing " + p1 + kEnd);
            // haltOnlyOnNo stays false here, so ShowWarning halts as soon as the box is answered.
            // Messages 3, 4 and 5 work the same way.
            m.haltText = "Invalid File!";
            return m;
        }
        case 2:
            // The one message whose halt depends on the answer: No ends the program with "Invalid
            // Key!", while Yes is returned and the rebuild is left to the caller.
            return StandardMessage{id, "Invalid Key",
                                   p1 + " key file is invalid.  Do you want to rebuild the key?",
                                   kWarning, kYes + kNo, kYes, "Invalid Key!", true};
        case 3: {
            StandardMessage m =
                info("Key Rebuild Error", "Error: (" + error + ") repairing key for " + p1 + kEnd);
            m.haltText = "Error Rebuilding Key!";
            return m;
        }
        case 4: {
            StandardMessage m =
                info("File Creation Error", "Error: (" + error + ") creating " + p1 + kEnd);
            m.haltText = "File Creation Error!";
            return m;
        }
        case 5: {
            StandardMessage m = info("File Creation Error",
                                     "Error: (" + error + ") opening created file:" + p1 + kEnd);
            m.haltText = "File Creation Error!";
            return m;
        }
        case 13:
            return info("Referential Integrity Delete Error",
                        "This record is referenced from the file " + p1 +
                            ".  This record cannot be deleted while these references exist.");
        case 14:
            return info("Record Insert Error",
                        "An error was experienced during the update of record.  Error: " + error +
                            ".");
        case 15:
            return info("Update Operation Error",
                        errorCode == 0 || errorCode == 89
                            ? std::string("This record was changed by another station.")
                            : "An error (" + error +
                                  ") was experienced when attempting to update a record from the "
                                  "file.  Probable Cause: " +
                                  p1 + ".");
        case 16:
            // Nothing is retried here; the answer goes back to the caller, which must act on Yes,
            // No or Cancel. Message 18 does the same for deletes.
            return StandardMessage{id, "Record Update Error",
                                   "An error was experienced changing this record.  Do you want "
                                   "to try to save again?",
                                   kInformation, kYes + kNo + kCancel, kCancel, nullptr, false};
        case 17:
            return info("Delete Operation Error",
                        "An error (" + error +
                            ") was experienced when attempting to delete a record from the file " +
                            p1 + ".");
        case 18:
            return StandardMessage{id, "Record Update Error",
                                   "An error was experienced deleting this record.  Do you want "
                                   "to try to save again?",
                                   kInformation, kYes + kNo + kCancel, kCancel, nullptr, false};
        case 24:
            return info("Duplicate Key Error",
                        "Adding this record creates a duplicate entry for the key:" + p1);
        case 30:
            return info("File Access Error",
                        "File (" + p1 + ") could not be opened.  Error: " + error + ".");
        case 32:
            // Cancel is the default button, so accepting the box without choosing does not confirm
            // the delete. Message 43 keeps the same rule.
            return StandardMessage{id, "Confirm Delete",
                                   "You've selected to delete the highlighted record.  Press OK "
                                   "to confirm deletion of this record.",
                                   kWarning, kOk + kCancel, kCancel, nullptr, false};
        case 34:
            // p1 appears in lower case inside the sentence and as given at the start of the next:
            // "Insert" and "Sermon" give "frame the insert transaction on Sermon.  Insert
            // transaction cancelled."
            return info("Transaction Framing Error",
                        "Error: (" + error + ") attempting to frame the " + Lower(p1) +
                            " transaction on " + p2 + ".  " + p1 + " transaction cancelled.");
        case 35:
            return info("Record Retrieval Error",
                        "Error: (" + error + ") attempting to access a record from the " + p1 +
                            " file.  Returning to previous window.");
        case 40:
            // The text explains what Yes and No mean, so it must change together with the buttons.
            // No, the default, stands for choosing from the list.
            return StandardMessage{id, "Not In List",
                                   "\"" + p1 + "\" is not in the list of " + p2 +
                                       ".  Press Yes to keep it as it is, No to choose one "
                                       "from the list.",
                                   kWarning, kYes + kNo + kCancel, kNo, nullptr, false};
        case 41:
            return info("Invalid Date", "\"" + p1 + "\" is not a date.  Enter the date as " + p2 +
                                            ", for example 12/25/2024.");
        case 42:
            return info("Required Field",
                        "The " + p1 + " must not be blank.  Enter it before saving, or press "
                                      "Cancel to leave without saving.");
        case 43:
            // p2 is a phrase that must read on after "and", such as "its 3 comments", not a bare
            // file name.
            return StandardMessage{id, "Confirm Delete",
                                   "You've selected to delete \"" + p1 + "\" and " + p2 +
                                       ".  Press OK to confirm deletion of these records.",
                                   kWarning, kOk + kCancel, kCancel, nullptr, false};
        default:
            return std::nullopt;
    }
}

namespace {
// While null, messages go to the real message box. The pointer is shared by the whole process and
// does not own what it points to.
const MessageSeam* seam = nullptr;
}

// Only the pointer is kept, so the seam must outlive its use; pass null before it goes away.
void SetMessageSeam(const MessageSeam* newSeam) { seam = newSeam; }

// Composes the message for the current runtime error, shows it and returns the button pressed, or
// 0 with nothing shown for an unknown id. For a halting message HaltProgram runs before the
// return.
int32_t ShowWarning(int id, const char* p1, const char* p2) {
    // The code is read before anything is composed or shown, so that it belongs to the same error
    // as the text.
    const int32_t code = Tes_ERRCODE();
    std::optional<StandardMessage> m = ComposeStandardMessage(
        id, p1 != nullptr ? p1 : "", p2 != nullptr ? p2 : "", CurrentErrorText(), code);
    if (!m) return 0;
    const int32_t answer =
        seam != nullptr ? seam->show(*m)
                        : Tes_MessageBox(m->text.c_str(), m->caption.c_str(), m->icon, m->buttons,
                                         m->defaultButton);
    // The halt waits until the user has answered, so the explanation is seen first. For message 2,
    // Yes skips it.
    if (m->haltText != nullptr && (!m->haltOnlyOnNo || answer == kNo)) HaltProgram(m->haltText);
    return answer;
}

void HaltProgram(const char* text) {
    // The seam is told first, but Tes_HALT still follows if its halt function returns.
    if (seam != nullptr) seam->halt(text);
    Tes_HALT(0, text);
}

}  // namespace sarnovax
