// Every list of the catalogue finds its table's update form by the name its
// member table gives, once the forms have registered themselves; the form
// found is the one whose member table edits that list's table.
#include "browse/browse_members.h"
#include "forms/form_member.h"
#include "forms/simple_forms.h"
#include "common/procedure_table.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

TEST(FormBindings, EachListFindsTheFormOfItsTable) {
    RegisterUpdateForms();
    const BrowseMember* lists[] = {&kBrowseOccassions, &kBrowseMiscBooks, &kUpdateOldTest,
                                   &kUpdateNewTest,    &kBrowsesermon,    &kCommentsList,
                                   &kUsedBooksList,    &kVerseOldTestList, &kVerseNewTestList};
    for (const BrowseMember* list : lists) {
        SCOPED_TRACE(list->name);
        ASSERT_NE(list->formName, nullptr);
        EXPECT_NE(FindProcedure(list->formName), nullptr);
        const FormMember* form = FindFormMember(list->formName);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->table, list->table);
    }
}

}  // namespace
}  // namespace sarnovax
