// The items of a popup menu text: "&Insert|~&Change|-|&Select".
// "|" separates items, "-" alone is a separator line, a leading "~" shows the
// item disabled, "&" marks the access key. Items are numbered from 1 without
// counting separators; that number is what a popup returns.
#ifndef TSRUN_POPUP_ITEMS_H
#define TSRUN_POPUP_ITEMS_H

#include <string>
#include <vector>

namespace tsrun {

struct PopupItem {
    bool separator = false;
    bool enabled = true;
    std::string text;  // with its '&' access mark
    int number = 0;    // 1-based among the non-separator items; 0 for separators
};

std::vector<PopupItem> parsePopupItems(const std::string& text);

}  // namespace tsrun

#endif
