// The rule tables. Children are listed in the order their rules run, which
// is also the order in which they are acquired and enlisted after the parent.
#include "referential_rules.h"

#include <array>

namespace sarnovax {
namespace {

using enum TableId;

// Both verse tables share VerseRecord, so one pair of offsets serves the Old and the New Testament
// rules.
constexpr uint32_t kTitle = offsetof(VerseRecord, title);
constexpr uint32_t kVerseBook = offsetof(VerseRecord, book);
static_assert(offsetof(CommentsRecord, title) == 0 && offsetof(UsedBooksRecord, title) == 0);

// Each rule's length is that of the child's field, and its key has to be the one on that same
// field, because the children are found through it.
const std::array kSermonChildren = {
    ChildRule{{Comments, offsetof(CommentsRecord, title), 50}, &comKeyTitle, DeleteRule::Restrict},
    ChildRule{{UsedBooks, offsetof(UsedBooksRecord, title), 50}, &useKeyTitle,
              DeleteRule::Restrict},
    ChildRule{{VerseNewTest, kTitle, 50}, &vntKeyTitle, DeleteRule::Restrict},
    ChildRule{{VerseOldTest, kTitle, 50}, &votKeyTitle, DeleteRule::Restrict},
};
// Books of the two Testaments differ on delete: an Old Testament book in use is refused, a New
// Testament book takes its references with it.
const std::array kOldTestChildren = {
    ChildRule{{VerseOldTest, kVerseBook, 25}, &votKeyBook, DeleteRule::Restrict},
};
const std::array kNewTestChildren = {
    ChildRule{{VerseNewTest, kVerseBook, 25}, &vntKeyBook, DeleteRule::Cascade, "scripture reference",
              "scripture references"},
};
const std::array kMiscBookChildren = {
    ChildRule{{UsedBooks, offsetof(UsedBooksRecord, book), 40}, &useKeyBook, DeleteRule::Cascade,
              "use in a sermon", "uses in sermons"},
};
// With None a deleted occasion leaves its name in the sermons, though a rename still reaches them.
const std::array kOccassionChildren = {
    ChildRule{{Sermon, offsetof(SermonRecord, occasion), 30}, &serKeyOccasion, DeleteRule::None},
};

const std::array kSermonTables = {Sermon, Comments, UsedBooks, VerseNewTest, VerseOldTest};
const std::array kOldTestTables = {OldTest, VerseOldTest};
const std::array kNewTestTables = {NewTest, VerseNewTest};
const std::array kMiscBookTables = {MiscBook, UsedBooks};
// The parent alone, since the delete touches no sermon.
const std::array kOccassionDelete = {Occassion};
// A renamed occasion holds every table its cascade could reach through the
// sermons, the sermons last.
const std::array kOccassionUpdate = {Occassion, Comments, UsedBooks, VerseNewTest, VerseOldTest,
                                     Sermon};
// Tables without children still get a list, so their own changes run in a transaction of one
// table.
const std::array kCommentsAlone = {Comments};
const std::array kUsedBooksAlone = {UsedBooks};
const std::array kVerseNewTestAlone = {VerseNewTest};
const std::array kVerseOldTestAlone = {VerseOldTest};

// Indexed by the value of TableId, so the rows must stay in the enum's order; a swapped row would
// silently give a table another parent's rules.
const ReferentialRules kRules[kTableCount] = {
    {kSermonChildren, kSermonTables, kSermonTables},
    {kOccassionChildren, kOccassionDelete, kOccassionUpdate},
    {kNewTestChildren, kNewTestTables, kNewTestTables},
    {kOldTestChildren, kOldTestTables, kOldTestTables},
    {kMiscBookChildren, kMiscBookTables, kMiscBookTables},
    {{}, kVerseNewTestAlone, kVerseNewTestAlone},
    {{}, kVerseOldTestAlone, kVerseOldTestAlone},
    {{}, kUsedBooksAlone, kUsedBooksAlone},
    {{}, kCommentsAlone, kCommentsAlone},
};

}  // namespace

// The index is not checked: the value must be below kTableCount.
const ReferentialRules& RulesOf(TableId parent) { return kRules[static_cast<size_t>(parent)]; }

}  // namespace sarnovax
