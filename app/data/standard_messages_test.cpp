// The standard messages as composed (without windows): every raised number
// with its caption, text, icon, buttons and what follows it; the error text.
#include "standard_messages.h"

#include "tsrun_driver.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarnovax {
namespace {

// One row of input and expected result for a composed message, checked without showing a box. The
// first test runs a table of these rows through ComposeStandardMessage with a fixed error text,
// then tries numbers that must compose nothing. The other tests check how that error text is
// built, first from values passed in and then from the thread's current error, and that the
// runtime has a wording for the codes listed. Those that set the thread's error clear it at their
// end, so that it does not carry over into a later test.
struct Expected {
    int id;
    const char* p1;
    const char* p2;
    int32_t errorCode;
    std::string caption;
    std::string text;
    int32_t icon;
    int32_t buttons;
    int32_t defaultButton;
    const char* halt;
    bool haltOnlyOnNo;
};

constexpr int32_t kInfo = TES_ICON_INFORMATION;
constexpr int32_t kWarn = TES_ICON_EXCLAMATION;
constexpr int32_t kOk = TES_BUTTON_OK;
constexpr int32_t kYes = TES_BUTTON_YES;
constexpr int32_t kNo = TES_BUTTON_NO;
constexpr int32_t kCancel = TES_BUTTON_CANCEL;

TEST(StandardMessages, EveryRaisedMessageReadsAsItShould) {
    // All rows share this text whatever their errorCode, so a row with code 5 still quotes "(2)":
    // the composer takes the quotation from errorText and does not build it from the code.
    const std::string e = "File not found (2)";
    // Message 15 has three rows because its text depends on errorCode: 89 and 0 both give the
    // short "changed by another station" text, whatever p1 holds, while 5 quotes the error and
    // names p1 as the probable cause. The rows with blanks after p1, such as "Romans   " for
    // message 43, check that these are trimmed before the text goes on.
    const std::vector<Expected> cases = {
        {1, "sermon.dat  ", "", 47, "Invalid File",
         "Error: (File not found (2)) accessing sermon.dat.  Press OK to end this application.",
         kInfo, kOk, kOk, "Invalid File!", false},
        {2, "occ.dat", "", 46, "Invalid Key",
         "occ.dat key file is invalid.  Do you want to rebuild the key?", kWarn, kYes + kNo, kYes,
         "Invalid Key!", true},
        {3, "vnt.dat", "", 5, "Key Rebuild Error",
         "Error: (File not found (2)) repairing key for vnt.dat.  Press OK to end this application.",
         kInfo, kOk, kOk, "Error Rebuilding Key!", false},
        {4, "vot.dat", "", 5, "File Creation Error",
         "Error: (File not found (2)) creating vot.dat.  Press OK to end this application.", kInfo,
         kOk, kOk, "File Creation Error!", false},
        {5, "usedbook.dat", "", 5, "File Creation Error",
         "Error: (File not found (2)) opening created file:usedbook.dat.  Press OK to end this "
         "application.",
         kInfo, kOk, kOk, "File Creation Error!", false},
        {13, "Comments", "", 0, "Referential Integrity Delete Error",
         "This record is referenced from the file Comments.  This record cannot be deleted while "
         "these references exist.",
         kInfo, kOk, kOk, nullptr, false},
        {14, "", "", 5, "Record Insert Error",
         "An error was experienced during the update of record.  Error: File not found (2).", kInfo,
         kOk, kOk, nullptr, false},
        {15, "Record Changed by Another Station", "", 89, "Update Operation Error",
         "This record was changed by another station.", kInfo, kOk, kOk, nullptr, false},
        {15, "sermon", "", 0, "Update Operation Error",
         "This record was changed by another station.", kInfo, kOk, kOk, nullptr, false},
        {15, "sermon  ", "", 5, "Update Operation Error",
         "An error (File not found (2)) was experienced when attempting to update a record from the "
         "file.  Probable Cause: sermon.",
         kInfo, kOk, kOk, nullptr, false},
        {16, "", "", 5, "Record Update Error",
         "An error was experienced changing this record.  Do you want to try to save again?", kInfo,
         kYes + kNo + kCancel, kCancel, nullptr, false},
        {17, "UsedBooks", "", 5, "Delete Operation Error",
         "An error (File not found (2)) was experienced when attempting to delete a record from the "
         "file UsedBooks.",
         kInfo, kOk, kOk, nullptr, false},
        {18, "", "", 5, "Record Update Error",
         "An error was experienced deleting this record.  Do you want to try to save again?", kInfo,
         kYes + kNo + kCancel, kCancel, nullptr, false},
        {24, "SER:KeyTitle", "", 40, "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key:SER:KeyTitle", kInfo, kOk, kOk,
         nullptr, false},
        {30, "miscbook.dat", "", 5, "File Access Error",
         "File (miscbook.dat) could not be opened.  Error: File not found (2).", kInfo, kOk, kOk,
         nullptr, false},
        {32, "", "", 0, "Confirm Delete",
         "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
         "record.",
         kWarn, kOk + kCancel, kCancel, nullptr, false},
        {43, "Romans   ", "its 12 scripture references", 0, "Confirm Delete",
         "You've selected to delete \"Romans\" and its 12 scripture references.  Press OK to confirm deletion "
         "of these records.",
         kWarn, kOk + kCancel, kCancel, nullptr, false},
        {34, "Delete", "sermon", 32, "Transaction Framing Error",
         "Error: (File not found (2)) attempting to frame the delete transaction on sermon.  Delete "
         "transaction cancelled.",
         kInfo, kOk, kOk, nullptr, false},
        {35, "OldTest", "", 5, "Record Retrieval Error",
         "Error: (File not found (2)) attempting to access a record from the OldTest file.  "
         "Returning to previous window.",
         kInfo, kOk, kOk, nullptr, false},
    };
    for (const Expected& x : cases) {
        SCOPED_TRACE(x.id);
        auto m = ComposeStandardMessage(x.id, x.p1, x.p2, e, x.errorCode);
        // Must stop the test here, since the checks below read through the optional.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->id, x.id);
        EXPECT_EQ(m->caption, x.caption);
        EXPECT_EQ(m->text, x.text);
        EXPECT_EQ(m->icon, x.icon);
        EXPECT_EQ(m->buttons, x.buttons);
        EXPECT_EQ(m->defaultButton, x.defaultButton);
        // Whether a halt text exists is compared first, as nullptr means that the program goes on
        // after the box. The words are compared only when both sides have them, so a missing text
        // is reported once.
        EXPECT_EQ(m->haltText == nullptr, x.halt == nullptr);
        if (x.halt != nullptr && m->haltText != nullptr) {
            EXPECT_STREQ(m->haltText, x.halt);
        }
        // True in the row for message 2 alone; the other messages with a halt text end the program
        // whatever the answer.
        EXPECT_EQ(m->haltOnlyOnNo, x.haltOnlyOnNo);
    }
    // These numbers lie below, between and above the raised ones: 6 and 12 are the two ends of the
    // gap between 5 and 13, and 36 follows 35, the last before the forms' messages.
    for (int id : {0, 6, 12, 19, 25, 31, 33, 36})
        EXPECT_FALSE(ComposeStandardMessage(id, "x", "y", e, 0).has_value()) << id;
}

TEST(StandardMessages, TheErrorTextQuotesTheRuntimeOrTheDriver) {
    // The blanks after the runtime's message are removed before " (2)" is added; the driver's
    // texts are empty and play no part for a code other than 90.
    EXPECT_EQ(BuildErrorText(2, "File not found   ", "", ""), "File not found (2)");
    // A driver's own error quotes the driver's own words and code.
    EXPECT_EQ(BuildErrorText(90, "File system error", "E17  ", "Volume offline  "),
              "Volume offline (E17)");
    // Cut to its width.
    const std::string longMessage(200, 'x');
    // The full text would be 200 characters plus " (5)", 204 in all. The cut at 150 applies to the
    // whole, so the code is lost along with the end of the message.
    EXPECT_EQ(BuildErrorText(5, longMessage, "", ""), std::string(150, 'x'));

    // From here the text comes from the thread's own error state instead of from arguments.
    Tes_seterror(33);
    EXPECT_EQ(CurrentErrorText(), std::string(Tes_ErrorText(33)) + " (33)");
    // Code 90 switches the source: the code and words given to Tes_setfileerror are quoted in
    // place of the runtime's.
    Tes_seterror(90);
    Tes_setfileerror("DRV-4", "Share not reachable");
    EXPECT_EQ(CurrentErrorText(), "Share not reachable (DRV-4)");
    // Removes the driver's code and words as well as the error code, so that neither is left for a
    // later test.
    Tes_setfileerror(nullptr, nullptr);
    Tes_clearerror();
}

TEST(StandardMessages, RuntimeErrorTextsExistForTheCodesTheCatalogueMeets) {
    EXPECT_STREQ(Tes_ErrorText(0), "");
    // The list holds the codes OpenTable branches on (2, 46, 47, 52), 89, which message 15 reads,
    // and 90, which hands over to the driver's text. A code without a wording of its own would
    // show the user "Unknown error".
    for (int32_t code : {2, 5, 8, 32, 33, 35, 36, 37, 40, 43, 46, 47, 52, 54, 56, 80, 89, 90, 91})
        EXPECT_STRNE(Tes_ErrorText(code), "Unknown error") << code;
    // Confirms the fallback wording that the loop above compares against; if it changed, that loop
    // would pass without proving anything.
    EXPECT_STREQ(Tes_ErrorText(12345), "Unknown error");
    Tes_seterror(40);
    EXPECT_STREQ(Tes_ERROR(), Tes_ErrorText(40));
    Tes_clearerror();
}

}  // namespace
}  // namespace sarnovax
