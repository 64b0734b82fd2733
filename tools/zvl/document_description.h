// What `zvl document` writes: several tables as one JSON document, the
// records of child tables nested in the record of their parent.
//
// The description is JSON:
//
//   { "head":  { NAME: VALUE, ... },        optional: members written first, as given
//     "parts": [ PART, ... ] }              each a member of the document: an array
//
//   PART:   { "member":   NAME,             the document's member holding the records
//             "table":    "FILE!TABLE",     as on the command line (FILE alone: its table)
//             "dates":    [ FIELD, ... ],   optional: long fields holding day numbers
//             "optional": true,             optional: a missing or empty data file
//                                           gives no records instead of failing
//             "nested":   [ CHILD, ... ] }  optional
//   CHILD:  a PART without "nested", and with
//             "link":   COLUMN              the child's column naming its parent
//             "parent": COLUMN              the parent's column it names
//
// Each record of a part with children is written with one more member per
// child, an array of the child's records whose link column holds the same
// text as the record's parent column (in the child's record order).
// Unknown members are refused, as in schema files.
//
// Contract
//   Job:     parse and check a description.
//   Codes:   false with a message naming the member at fault.
#ifndef ZVL_TOOL_DOCUMENT_DESCRIPTION_H
#define ZVL_TOOL_DOCUMENT_DESCRIPTION_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"

namespace zvl::tool {

struct DocumentPart {
    std::string member;
    std::string table;
    std::vector<std::string> dates;
    bool optional = false;
    std::string link;    // children only
    std::string parent;  // children only
    std::vector<DocumentPart> nested;
};

struct DocumentDescription {
    std::vector<std::pair<std::string, JsonValue>> head;
    std::vector<DocumentPart> parts;
};

bool ParseDocumentDescription(std::string_view text, DocumentDescription& out, std::string& error);

}  // namespace zvl::tool

#endif
