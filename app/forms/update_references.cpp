// UpdateVerseOldTest and UpdateVerseNewTest: the forms of a sermon's Old and
// New Testament references (book by lookup, chapter and verse range in spin
// boxes), and UpdateUsedBooks, the form of its other resources (resource by
// lookup, page range).
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

using namespace form_controls;

// Spin ranges: every value the packed field holds (2 bytes 3 digits, 3 bytes
// 5 digits, 4 bytes 7 digits).
constexpr const char* kChapters = "0..999";
// In packed form each byte holds two decimal digits and the first half-byte is not a digit, so
// verse 16 is stored in 3 bytes as 00 00 16. An upper end of 100000 would need a sixth digit,
// which the field has no room for.
constexpr const char* kVerses = "0..99999";
// Both page spins share this range, so a page range can start or end anywhere up to 9999999.
constexpr const char* kPages = "0..9999999";

namespace old_test {
// Numbers run from 1 without gaps, which makes kBook 7, kChapter 9 and kOk 17. The window test
// repeats these numbers as its own constants, so an enumerator put in the middle shifts them there
// too.
enum : int32_t {
    kSheet = 1, kTab, kTitlePrompt, kTitle, kBookPrompt, kLookup, kBook, kChapterPrompt, kChapter,
    kVersePrompt, kVerse, kTo, kChapter2Prompt, kChapter2, kVerse2Prompt, kVerse2, kOk, kCancel,
    kHelp
};
// The two chapter prompts stand crosswise to their names: kChapter2Prompt at x 12 labels kChapter
// at 43, and kChapterPrompt at 178 labels kChapter2 at 207. Go by the coordinates when moving
// either one. The lookup button starts at 143, exactly where the book entry ends (43 + 100).
const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 4, 315, 100),
    Tab(kTab, kSheet, "General", "View/Edit Old Testament Reference"),
    Prompt(kTitlePrompt, kTab, 23, 28, 17, 10, "Title:"),
    Entry(kTitle, kTab, 43, 28, 200, 10, "@s50"),
    Prompt(kBookPrompt, kTab, 20, 41, 19, 10, "&Book:"),
    Button(kLookup, kTab, 143, 41, 12, 12, "...", "Select book of the Old Testament"),
    Entry(kBook, kTab, 43, 42, 100, 10, "@s25"),
    Prompt(kChapterPrompt, kTab, 178, 57, 0, 0, "Chapter:"),
    Spin(kChapter, kTab, 43, 55, 36, 12, kChapters),
    Prompt(kVersePrompt, kTab, 87, 57, 0, 0, "Verse:"),
    Spin(kVerse, kTab, 111, 55, 36, 12, kVerses),
    Prompt(kTo, kTab, 155, 54, 0, 0, "To"),
    Prompt(kChapter2Prompt, kTab, 12, 57, 0, 0, "Chapter:"),
    Spin(kChapter2, kTab, 207, 55, 36, 12, kChapters),
    Prompt(kVerse2Prompt, kTab, 251, 57, 0, 0, "Verse:"),
    Spin(kVerse2, kTab, 274, 55, 36, 12, kVerses),
    Ok(kOk, 175, 108, "Exit & save Old Testament Reference"),
    Cancel(kCancel, 224, 108),
    Help(kHelp, 273, 108),
};
// The window test finds the form by the first name. The caption here is not what an insert shows:
// the title then reads "Adding a VerseOldTest Record".
const TesWindowDecl kWindow = FormWindowDecl(
    "UPDATEVERSEOLDTEST$QUICKWINDOW", "Update Old Testament Reference", 323, 131, kControls);
// Chapter and verse are the start of the range, chapter2 and verse2 its end. The title is bound as
// well, and a child list's insert arrives with it already filled from the sermon.
const FieldBinding kBindings[] = {{kTitle, "VOT:TITLE"},       {kBook, "VOT:BOOK"},
                                  {kChapter, "VOT:CHAPTER"},   {kVerse, "VOT:VERSE"},
                                  {kChapter2, "VOT:CHAPTER2"}, {kVerse2, "VOT:VERSE2"}};
// The button is tied to the record field, not to the entry control; kBindings links that same
// field to kBook.
const LookupButtonBinding kLookups[] = {{kLookup, "VOT:BOOK"}};
// The controls are given by position and are all plain numbers, so two of them swapped would still
// compile.
const FormWindowLayout kLayout = {&kWindow, kBindings, kTitle, kOk, kCancel, kHelp, kSheet,
                                  kLookups};
}  // namespace old_test

namespace new_test {
// The order differs from the Old Testament form: kVerse is 9 and kChapter only 15, so numbers
// cannot be carried over from one form to the other.
enum : int32_t {
    kSheet = 1, kTab, kTitlePrompt, kTitle, kBookPrompt, kLookup, kBook, kChapterPrompt, kVerse,
    kVersePrompt, kChapter2Prompt, kVerse2Prompt, kVerse2, kChapter2, kChapter, kTo, kOk, kCancel,
    kHelp
};
// Focus follows the order of declaration, so it goes from the book to verse, verse2, chapter2 and
// last chapter, although the row reads chapter, verse, chapter, verse from left to right (x 39,
// 109, 214, 289).
const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 4, 337, 100),
    Tab(kTab, kSheet, "General", "View/Edit New Testament references"),
    Prompt(kTitlePrompt, kTab, 43, 20, 16, 10, "&Title:"),
    Entry(kTitle, kTab, 65, 20, 200, 10, "@s50"),
    Prompt(kBookPrompt, kTab, 40, 34, 19, 10, "&Book:"),
    Button(kLookup, kTab, 172, 33, 13, 12, "...", "Select book from New Testament"),
    Entry(kBook, kTab, 65, 33, 0, 0, "@s25"),
    Prompt(kChapterPrompt, kTab, 9, 61, 0, 0, "Chapter:"),
    Spin(kVerse, kTab, 109, 60, 40, 12, kVerses),
    Prompt(kVersePrompt, kTab, 85, 61, 0, 0, "Verse:"),
    Prompt(kChapter2Prompt, kTab, 183, 61, 0, 0, "Chapter:"),
    Prompt(kVerse2Prompt, kTab, 264, 61, 0, 0, "Verse:"),
    Spin(kVerse2, kTab, 289, 60, 40, 12, kVerses),
    Spin(kChapter2, kTab, 214, 60, 40, 12, kChapters),
    Spin(kChapter, kTab, 39, 60, 40, 12, kChapters),
    Prompt(kTo, kTab, 155, 59, 0, 0, "To"),
    Ok(kOk, 197, 108, "Exit & sasve New Testament reference"),
    Cancel(kCancel, 247, 108),
    Help(kHelp, 295, 108),
};
const TesWindowDecl kWindow = FormWindowDecl(
    "UPDATEVERSENEWTEST$QUICKWINDOW", "Update the New Testament References", 348, 131, kControls);
// Listed in the order of the controls above, with the verses before the chapters; each pair must
// keep its own field.
const FieldBinding kBindings[] = {{kTitle, "VNT:TITLE"},       {kBook, "VNT:BOOK"},
                                  {kVerse, "VNT:VERSE"},       {kVerse2, "VNT:VERSE2"},
                                  {kChapter2, "VNT:CHAPTER2"}, {kChapter, "VNT:CHAPTER"}};
const LookupButtonBinding kLookups[] = {{kLookup, "VNT:BOOK"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kTitle, kOk, kCancel, kHelp, kSheet,
                                  kLookups};
}  // namespace new_test

namespace used_books {
// Here the book entry (6) comes before its lookup button (7), the reverse of the two reference
// forms.
enum : int32_t {
    kSheet = 1, kTab, kTitlePrompt, kTitle, kBookPrompt, kBook, kLookup, kPage1, kPage1Prompt,
    kPage2, kTo, kPage2Prompt, kOk, kCancel, kHelp
};
// The lookup button at 225 touches the right edge of the resource entry (65 + 160), so widening
// the entry means moving the button.
const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 4, 261, 72),
    Tab(kTab, kSheet, "General", "View/Edit other resources"),
    Prompt(kTitlePrompt, kTab, 8, 20, 49, 10, "&Title:"),
    Entry(kTitle, kTab, 65, 20, 195, 10, "@s50"),
    Prompt(kBookPrompt, kTab, 8, 34, 49, 10, "&Resource Title:"),
    Entry(kBook, kTab, 65, 34, 160, 10, "@s40"),
    Button(kLookup, kTab, 225, 34, 12, 12, "...", "Select resource title"),
    Spin(kPage1, kTab, 39, 50, 56, 12, kPages),
    Prompt(kPage1Prompt, kTab, 11, 52, 0, 0, "Page:"),
    Spin(kPage2, kTab, 162, 50, 56, 12, kPages),
    Prompt(kTo, kTab, 107, 50, 0, 0, "TO"),
    Prompt(kPage2Prompt, kTab, 135, 51, 0, 0, "Page:"),
    Ok(kOk, 122, 80, "Exit & save resource"),
    Cancel(kCancel, 171, 80),
    Help(kHelp, 220, 80),
};
const TesWindowDecl kWindow = FormWindowDecl("UPDATEUSEDBOOKS$QUICKWINDOW",
                                             "Update Other Resources", 269, 102, kControls);
// The resource is held by its title text in USE:BOOK, and page1 to page2 is the range of pages.
const FieldBinding kBindings[] = {{kTitle, "USE:TITLE"},
                                  {kBook, "USE:BOOK"},
                                  {kPage1, "USE:PAGE1"},
                                  {kPage2, "USE:PAGE2"}};
const LookupButtonBinding kLookups[] = {{kLookup, "USE:BOOK"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kTitle, kOk, kCancel, kHelp, kSheet,
                                  kLookups};
}  // namespace used_books

}  // namespace

// The member is looked up by this exact name and dereferenced at once, so the name must exist in
// the member table. The form takes its request from CallRequest and leaves its answer in
// CallResponse, which is why it needs no parameters and fits the sermon form's table of child
// forms.
void UpdateVerseOldTest() { RunUpdateForm(*FindFormMember("UpdateVerseOldTest"), old_test::kLayout); }
void UpdateVerseNewTest() { RunUpdateForm(*FindFormMember("UpdateVerseNewTest"), new_test::kLayout); }
void UpdateUsedBooks() { RunUpdateForm(*FindFormMember("UpdateUsedBooks"), used_books::kLayout); }

}  // namespace sarnovax
