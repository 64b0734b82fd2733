// The column layout of a list control, parsed from its format text.
//
// A column is written as: width in dialog units, alignment (L left, C
// centred, R right, D decimal shown right), an optional indent in brackets
// "(n)", "|" for a right border, "M" when the user may resize it, the header
// between "~" and the display picture between "@". A group of columns in
// square brackets, followed by its own border and resize marks and a header
// between "~", shows that header above its columns:
//     100L|M~Book~@s25@[27C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~From~
#ifndef TSRUN_LIST_FORMAT_H
#define TSRUN_LIST_FORMAT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tsrun {

struct ListColumn {
    int32_t width = 0;     // dialog units
    char align = 'L';      // L, C, R, D
    int32_t indent = 0;
    bool rightBorder = false;
    bool resizable = false;
    std::string header;
    std::string picture;   // without the '@' marks, e.g. "s50", "d2"
    int group = -1;        // index into ListFormat::groups, -1 none
};

struct ListGroup {
    int first = 0;         // first column
    int count = 0;
    bool rightBorder = false;
    bool resizable = false;
    std::string header;
};

struct ListFormat {
    std::vector<ListColumn> columns;
    std::vector<ListGroup> groups;
    bool hasGroupHeaders() const { return !groups.empty(); }
};

// Parses a format text. Returns false (and the columns read so far) when the
// text is malformed: a missing closing mark, or a column without a width.
bool parseListFormat(const std::string& text, ListFormat& out);

}  // namespace tsrun

#endif
