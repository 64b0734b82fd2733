// Splits a popup menu text into its items (see popup_items.h).
#include "popup_items.h"

namespace tsrun {

// Walks the text once from bar to bar and turns each piece into an item, numbering all but the
// separators as they come, so a disabled item uses up a number too.
std::vector<PopupItem> parsePopupItems(const std::string& text) {
    std::vector<PopupItem> items;
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        // An empty piece is dropped only at the end: "A|" gives one item, "A||B" three, the middle
        // one empty with number 2.
        if (piece.empty() && end == text.size()) break;  // trailing "|"
        PopupItem item;
        if (piece == "-") {
            item.separator = true;
        } else {
            if (!piece.empty() && piece[0] == '~') {
                item.enabled = false;
                piece.erase(0, 1);
            }
            item.text = piece;
            item.number = ++number;
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace tsrun
