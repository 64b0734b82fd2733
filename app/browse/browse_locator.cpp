// Typed locators: an entry per sort order bound to the order's key field in
// the record buffer. After every window refresh the field is emptied so the
// entry shows empty; an accepted value moves the page to the first record
// whose key is not less than it (the keys of text orders ignore case), or
// to the last page when there is none. Keys typed on the list go on to the
// current order's entry, so typing on the list starts the locator.
#include "browse_list.h"

#include <cstring>

#include "browse_fields.h"

namespace sarnovax {

using browse_detail::FieldAddress;

bool BrowseList::HasLocator() const {
    return sortOrder_ >= 1 && Order().locator && KeyField() != nullptr;
}

void BrowseList::ClearLocator() {
    if (!HasLocator()) return;
    const FieldLayout* key = KeyField();
    char* at = FieldAddress(member_.table, *key);
    if (at == nullptr) return;
    if (key->type == ZVL_TYPE_LONG) std::memset(at, 0, key->size);
    else std::memset(at, ' ', key->size);
}

bool BrowseList::OnLocatorAccepted() {
    if (!HasLocator()) return false;
    // Back from another window: the table may have changed under the page.
    if (owner_.GotFocus()) {
        RefreshPage(2);
        return false;
    }
    const FieldLayout* key = KeyField();
    const char* at = FieldAddress(member_.table, *key);
    if (rows_.empty() || at == nullptr) return false;
    bool blank = true;
    for (uint32_t i = 0; i < key->size && blank; ++i)
        blank = key->type == ZVL_TYPE_LONG ? at[i] == 0 : at[i] == ' ';
    if (blank) return false;
    LocateByKey(2);
    owner_.FocusList();
    PostNewSelection();
    return true;
}

bool BrowseList::ForwardsTypedKey(int32_t keyChar) const {
    if (!HasLocator()) return false;
    // Control characters and the code points that Windows-1252 places
    // elsewhere are not typed into a locator.
    return keyChar >= 0x20 && keyChar <= 0xFF && keyChar != 0x7F && !(keyChar >= 0x80 && keyChar < 0xA0);
}

}  // namespace sarnovax
