// The nine update forms as data.
#include "forms/form_member.h"

#include <array>
#include <cctype>

namespace sarnovax {
namespace {

using enum TableId;

// Holds the constant data by which the update forms differ, with two ways to reach it. The small
// arrays come first: tables to acquire, lookups, range ends and reference fields. The rows of
// kMembers point into them, so the arrays must last as long as the rows do. FindFormMember picks
// one row by procedure name, and FormMembers hands out the whole table.
const std::array kOccassionTables = {Occassion};
const std::array kMiscBookTables = {MiscBook};
const std::array kOldTestTables = {OldTest};
const std::array kNewTestTables = {NewTest};
const std::array kCommentsTables = {Comments};
const std::array kUsedBooksTables = {UsedBooks, MiscBook};
const std::array kVerseOldTestTables = {VerseOldTest, OldTest};
const std::array kVerseNewTestTables = {VerseNewTest, NewTest};
// The form's own table comes last here, after those it draws on; in the other lists it comes
// first.
const std::array kSermonTables = {Comments, Occassion, UsedBooks, VerseNewTest, VerseOldTest,
                                  Sermon};

// A lookup table must also stand in the form's table list, as MiscBook does in kUsedBooksTables,
// so that it is acquired before the lookup reads it.
const std::array kUsedBooksLookups = {
    LookupRule{"USE:BOOK", MiscBook, "MIS:MISCBOOK", &misKeyMiscBook, "BrowseMiscBooks", "resources"}};
const std::array kVerseOldTestLookups = {
    LookupRule{"VOT:BOOK", OldTest, "OLD:OLDTESTBOOK", &oldKeyOldTestBook, "UpdateOldTest", "Old Testament books"}};
const std::array kVerseNewTestLookups = {
    LookupRule{"VNT:BOOK", NewTest, "NEW:NEWTESTBOOK", &newKeyNewTestBook, "UpdateNewTest", "New Testament books"}};
// The two labels are spelled differently, and FindRecordField forgives case but not spelling, so
// each must stay as its own table spells it.
const std::array kSermonLookups = {
    LookupRule{"SER:OCCASION", Occassion, "OCC:OCCASSION", &occKeyOccassion, "BrowseOccassions", "occasions"}};

// With USE:PAGE1 at 12, a USE:PAGE2 still holding 0 becomes 12 when it is selected.
const std::array kUsedBooksRanges = {RangeEndRule{"USE:PAGE2", "USE:PAGE1"}};
const std::array kVerseOldTestRanges = {RangeEndRule{"VOT:CHAPTER2", "VOT:CHAPTER"},
                                        RangeEndRule{"VOT:VERSE2", "VOT:VERSE"}};
const std::array kVerseNewTestRanges = {RangeEndRule{"VNT:CHAPTER2", "VNT:CHAPTER"},
                                        RangeEndRule{"VNT:VERSE2", "VNT:VERSE"}};

// A reference's book, chapter, verse, last chapter and last verse.
constexpr const char* kVotReference[] = {"VOT:BOOK", "VOT:CHAPTER", "VOT:VERSE", "VOT:CHAPTER2", "VOT:VERSE2"};
// The member keeps a bare pointer with no length, so the five labels and their order are fixed.
constexpr const char* kVntReference[] = {"VNT:BOOK", "VNT:CHAPTER", "VNT:VERSE", "VNT:CHAPTER2", "VNT:VERSE2"};

// Rows are filled by position, so a new FormMember field belongs at the end with a default. The
// verse rows spell out two nulls, for listingField and listingName, only to reach referenceFields.
// Rows with a null unique key get the general insert warning on code 40, not the duplicate
// message.
const FormMember kMembers[] = {
    {"UpdateOccassions", Occassion, "Adding a Occassion Record", "Changing a Occassion Record",
     &occKeyOccassion, "OCC:Key_Occassion", kOccassionTables, {}, nullptr, {}, "OCC:OCCASSION",
     "Occasion"},
    {"UpdateMiscBook", MiscBook, "Adding a MiscBook Record", "Changing a MiscBook Record",
     &misKeyMiscBook, "MIS:KeyMiscBook", kMiscBookTables, {}, nullptr, {}, "MIS:MISCBOOK", "Title"},
    {"EditOldTest", OldTest, "Adding a OldTest Record", "Changing a OldTest Record",
     &oldKeyOldTestBook, "OLD:KeyOldTestBook", kOldTestTables, {}, nullptr, {}, "OLD:OLDTESTBOOK",
     "Book"},
    {"EditNewTest", NewTest, "Adding a NewTest Record", "Changing a NewTest Record",
     &newKeyNewTestBook, "NEW:KeyNewTestBook", kNewTestTables, {}, nullptr, {}, "NEW:NEWTESTBOOK",
     "Book"},
    {"UpdateComments", Comments, "Adding a Comments Record", "Changing a Comments Record",
     nullptr, nullptr, kCommentsTables, {}, "COM:DATE", {}},
    {"UpdateUsedBooks", UsedBooks, "Record Will Be Added", "Record Will Be Changed", nullptr,
     nullptr, kUsedBooksTables, kUsedBooksLookups, nullptr, kUsedBooksRanges},
    {"UpdateVerseOldTest", VerseOldTest, "Adding a VerseOldTest Record",
     "Changing a VerseOldTest Record", nullptr, nullptr, kVerseOldTestTables,
     kVerseOldTestLookups, nullptr, kVerseOldTestRanges, nullptr, nullptr, kVotReference},
    {"UpdateVerseNewTest", VerseNewTest, "Adding a VerseNewTest Record",
     "Changing a VerseNewTest Record", nullptr, nullptr, kVerseNewTestTables,
     kVerseNewTestLookups, nullptr, kVerseNewTestRanges, nullptr, nullptr, kVntReference},
    {"Updatesermon", Sermon, "Record Will Be Added", "Record Will Be Changed", &serKeyTitle,
     "SER:KeyTitle", kSermonTables, kSermonLookups, "SER:DATE", {}, "SER:TITLE", "Title"},
};

// Comparing sizes first keeps b[i] in range; the casts keep tolower defined for characters above
// 127.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::span<const FormMember> FormMembers() { return kMembers; }

const FormMember* FindFormMember(std::string_view procedure) {
    for (const FormMember& m : kMembers)
        if (SameName(m.procedure, procedure)) return &m;
    return nullptr;
}

}  // namespace sarnovax
