// The catalogue's numbered standard messages: the one place that composes
// and shows its error and confirmation messages.
//
// Messages are numbered 1 to 35, the forms' input checks 40-42, and 43
// confirms a delete that takes other records with it (p1 the record's name,
// p2 what goes with it: "its 12 scripture references"); the catalogue
// raises 1-5, 13-18, 24, 30, 32, 34, 35 and 40-43. Every message quoting an error uses the error text of the
// calling thread's last file error, built when the message is composed:
//   code 90 (the driver's own):  driver's message + " (" + driver's code + ")"
//   any other code:              runtime's message + " (" + code + ")"
// cut to 150 characters. Texts passed in (p1, p2) are used with their
// trailing blanks removed.
//
// ShowWarning shows the message box over the calling thread's window and
// returns the pressed button (TES_BUTTON_*). Messages 1, 3, 4 and 5, and
// message 2 answered No, end the program instead, after the box, with their
// halt text and exit status 0. A number that is no standard message shows
// nothing and returns 0.
//
// Contract
//   Job:     compose and show the numbered standard messages, quoting the
//            last file error
//   Owns:    nothing: messages are shown and forgotten
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   ShowWarning returns the runtime's message-box answer
#ifndef SARNOVAX_STANDARD_MESSAGES_H
#define SARNOVAX_STANDARD_MESSAGES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarnovax {

struct StandardMessage {
    int id;
    std::string caption;
    std::string text;
    int32_t icon;           // TES_ICON_INFORMATION or TES_ICON_EXCLAMATION
    int32_t buttons;        // sum of TES_BUTTON_*
    int32_t defaultButton;
    const char* haltText;   // the program ends after the box; nullptr: it returns
    bool haltOnlyOnNo;      // message 2: only the No answer ends the program
};

constexpr size_t kErrorTextWidth = 150;

// The error text for an error code and the messages that go with it.
std::string BuildErrorText(int32_t code, std::string_view runtimeMessage,
                           std::string_view driverCode, std::string_view driverMessage);
// The error text of the calling thread's current error.
std::string CurrentErrorText();

// Composes message id; errorCode is the current error code (message 15 reads
// it). Empty for a number that is no standard message.
std::optional<StandardMessage> ComposeStandardMessage(int id, std::string_view p1,
                                                      std::string_view p2,
                                                      std::string_view errorText,
                                                      int32_t errorCode);

int32_t ShowWarning(int id, const char* p1 = "", const char* p2 = "");

// Ends the program at once with exit status 0 after showing text (the halt
// of the messages that end the program; OpenTable's "Disk Error").
[[noreturn]] void HaltProgram(const char* text);

// Test seam: while set, ShowWarning hands the composed message to show in
// place of the message box, and ends the program through halt. halt must not
// return (a test's halt may throw to unwind back into the test); if it does,
// the program ends as usual. nullptr restores the message box.
struct MessageSeam {
    int32_t (*show)(const StandardMessage& message);
    void (*halt)(const char* text);
};
void SetMessageSeam(const MessageSeam* seam);

}  // namespace sarnovax

#endif
