// The program's own procedure table: every update form that a browse's
// buttons call by name must be there, or Insert, Change and Delete do
// nothing in the running program (tests register stand-ins of their own,
// which hides a missing registration).
#include "browse/browse_members.h"
#include "forms/simple_forms.h"
#include "shell/catalogue_procedures.h"
#include "common/procedure_table.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

TEST(CatalogueProcedures, BrowseButtonsReachTheRealForms) {
    RegisterCatalogueProcedures();
    const struct {
        const BrowseMember* browse;
        Procedure form;
    } cases[] = {
        {&kBrowseOccassions, UpdateOccassions},   {&kBrowseMiscBooks, UpdateMiscBook},
        {&kUpdateOldTest, EditOldTest},           {&kUpdateNewTest, EditNewTest},
        {&kUsedBooksList, UpdateUsedBooks},       {&kVerseOldTestList, UpdateVerseOldTest},
        {&kVerseNewTestList, UpdateVerseNewTest},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.browse->formName, nullptr) << c.browse->name;
        EXPECT_EQ(FindProcedure(c.browse->formName), c.form) << c.browse->formName;
    }
}

TEST(CatalogueProcedures, LookupBrowsesAreThereForTheFormsLookups) {
    RegisterCatalogueProcedures();
    for (const BrowseMember* b : {&kBrowseOccassions, &kBrowseMiscBooks, &kUpdateOldTest, &kUpdateNewTest})
        EXPECT_NE(FindProcedure(b->name), nullptr) << b->name;
}

}  // namespace
}  // namespace sarnovax
