// The found sermons a page at a time, and the sermon form on one of them.
#include "browse/sermon_results.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "data/table_service.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "tsrun_file_statements.h"

namespace sarnovax {

// The four columns must stay in the order in which Paint adds its cells: title, date, occasion,
// matched text. The date cell holds the plain number, which the @d2 picture formats.
const char* const kSermonResultFormat =
    "110L|M~Title~@s50@46C|M~Date~@d2@70L|M~Occasion~@s30@120L|M~Passage or Text~@s120@";

SermonResultList::SermonResultList(TesWindow window, int32_t field) : window_(window), field_(field) {}

// These are the same three keys that OnEvent answers with true; a key added to one place must be
// added to the other.
void SermonResultList::AlertOpenKeys() {
    for (int32_t key : {TES_KEY_MOUSELEFT2, TES_KEY_ENTER, TES_KEY_CTRLENTER}) Tes_ALERT(window_, field_, key);
}

// At least 1, even if the control reports no rows: with 0, Paint would put the top row past the
// selected one.
int SermonResultList::Visible() const { return std::max(1, Tes_GetPropL(window_, field_, TES_PROP_ITEMS)); }

void SermonResultList::Show(std::vector<SermonHit> hits) {
    hits_ = std::move(hits);
    top_ = 0;
    selected_ = 0;
    Paint();
}

// Null when the list is empty. The pointer goes into hits_, so it holds only until the next Show.
const SermonHit* SermonResultList::Selected() const {
    return selected_ < hits_.size() ? &hits_[selected_] : nullptr;
}

// Settles the top row, then sends just the visible rows. With 25 hits, 10 visible, top 3 and
// selected 17, the top becomes 17 + 1 - 10 = 8, the control's selected row is 17 - 8 + 1 = 10 and
// the thumb stands at 8 * 100 / 15 = 53.
void SermonResultList::Paint() {
    const size_t visible = static_cast<size_t>(Visible());
    const size_t last = hits_.size() > visible ? hits_.size() - visible : 0;
    // OnEvent may leave top_ past the last full page and relies on this limit.
    top_ = std::min(top_, last);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + visible) top_ = selected_ + 1 - visible;
    std::vector<std::string> texts;
    const size_t end = std::min(hits_.size(), top_ + visible);
    for (size_t i = top_; i < end; ++i) {
        const SermonHit& h = hits_[i];
        texts.insert(texts.end(), {h.title, std::to_string(h.date), h.occasion, h.matched});
    }
    // The pointers are taken only once texts is complete, because a growing vector moves its
    // strings.
    std::vector<const char*> cells;
    for (const std::string& t : texts) cells.push_back(t.c_str());
    Tes_ListSetRows(window_, field_, cells.data(), static_cast<int32_t>(end - top_), 4);
    Tes_SetPropL(window_, field_, TES_PROP_SELECTED, hits_.empty() ? 0 : static_cast<int32_t>(selected_ - top_ + 1));
    Tes_SetPropL(window_, field_, TES_PROP_VSCROLL, hits_.size() > visible ? 1 : 0);
    if (last > 0) Tes_SetPropL(window_, field_, TES_PROP_THUMB, static_cast<int32_t>(top_ * 100 / last));
}

// Returns true only when the user asks to open the selected sermon, which the caller then gets
// from Selected(). An empty list is turned away first, as lastIndex would wrap around below zero.
bool SermonResultList::OnEvent(int32_t event) {
    if (hits_.empty()) return false;
    const size_t visible = static_cast<size_t>(Visible());
    const size_t lastIndex = hits_.size() - 1;
    switch (event) {
        case TES_EV_SCROLLUP: selected_ = selected_ > 0 ? selected_ - 1 : 0; break;
        case TES_EV_SCROLLDOWN: selected_ = std::min(selected_ + 1, lastIndex); break;
        case TES_EV_PAGEUP:
            selected_ = selected_ > visible ? selected_ - visible : 0;
            top_ = top_ > visible ? top_ - visible : 0;
            break;
        // With 25 hits, 10 visible, top 12 and selected 15, the selection stops at 24 and top_
        // goes to 22, which Paint brings back to 15.
        case TES_EV_PAGEDOWN:
            selected_ = std::min(selected_ + visible, lastIndex);
            top_ += visible;
            break;
        case TES_EV_SCROLLTOP: selected_ = top_ = 0; break;
        case TES_EV_SCROLLBOTTOM: selected_ = lastIndex; top_ = hits_.size(); break;
        case TES_EV_SCROLLDRAG: {
            const size_t last = hits_.size() > visible ? hits_.size() - visible : 0;
            // The thumb runs from 0 to 100 over the possible top rows: with 15 as the last top, a
            // value of 50 gives row 7.
            top_ = last * static_cast<size_t>(std::clamp(Tes_EventValue(), 0, 100)) / 100;
            selected_ = top_;
            break;
        }
        case TES_EV_NEWSELECTION: {
            const int row = Tes_GetPropL(window_, field_, TES_PROP_SELECTED);
            // The control counts rows from 1 within the page, so top_ is added; below 1 no row is
            // selected and the old selection stays.
            if (row >= 1) selected_ = std::min(top_ + static_cast<size_t>(row - 1), lastIndex);
            return false;   // the control shows the row already
        }
        case TES_EV_ALERTKEY: {
            const int32_t key = Tes_KEYCODE();
            const int row = Tes_GetPropL(window_, field_, TES_PROP_SELECTED);
            // The row is read again here, so opening does not depend on a selection event having
            // come first.
            if (row >= 1) selected_ = std::min(top_ + static_cast<size_t>(row - 1), lastIndex);
            return key == TES_KEY_MOUSELEFT2 || key == TES_KEY_ENTER || key == TES_KEY_CTRLENTER;
        }
        default: return false;
    }
    Paint();
    return false;
}

// Returns whether the sermon was found, not whether the form changed it. The table stays acquired
// while the form runs and is released on both paths.
bool OpenSermonForm(const SermonHit& hit) {
    AcquireTable(TableId::Sermon);
    // The keyed read takes its title from the shared record buffer, so the field is blanked first
    // to leave nothing of an earlier, longer title.
    std::memset(sermonRecord.title, ' ', sizeof sermonRecord.title);
    std::memcpy(sermonRecord.title, hit.title.data(), std::min(hit.title.size(), sizeof sermonRecord.title));
    const bool found = Tes_FILE_GETkey(&sermonFile, &serKeyTitle) == 0;
    if (!found) {
        const std::string text = "The sermon \"" + hit.title + "\" is no longer in the catalogue.";
        Tes_MessageBox(text.c_str(), "Find", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
    } else if (Procedure form = FindProcedure("Updatesermon")) {
        CallRequest = kRequestChange;
        form();
    }
    ReleaseTable(TableId::Sermon);
    return found;
}

}  // namespace sarnovax
