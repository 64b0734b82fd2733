// Reading the description of `zvl document` (see document_description.h).
#include "document_description.h"

#include <set>

namespace zvl::tool {
namespace {

// Copies the text member called name into out. An absent member passes only when required is
// false, and out then keeps what it held. A present member must be a non-empty text either way, so
// "" is refused just like a number.
bool Text(const JsonValue& part, const char* name, bool required, std::string& out, const std::string& where,
          std::string& error) {
    const JsonValue* v = part.Find(name);
    if (v == nullptr) {
        if (!required) return true;
        error = where + ": \"" + name + "\" is missing";
        return false;
    }
    if (!v->isString() || v->string().empty()) {
        error = where + ": \"" + name + "\" must be a non-empty text";
        return false;
    }
    out = v->string();
    return true;
}

// Checks one part and fills out, stopping at the first fault with its place in error. A child goes
// through the same code with child set, which adds "link" and "parent" and takes "nested" away.
bool Part(const JsonValue& json, bool child, DocumentPart& out, const std::string& where, std::string& error) {
    if (!json.isObject()) {
        error = where + " must be an object";
        return false;
    }
    // "nested" is not among a child's names, so a child that has it is refused as an unknown
    // member. That keeps the recursion below to one level. In the same way "link" and "parent" are
    // refused on a top-level part, whose two fields stay empty.
    const std::set<std::string> known = child ? std::set<std::string>{"member", "table", "dates", "optional", "link", "parent"}
                                              : std::set<std::string>{"member", "table", "dates", "optional", "nested"};
    for (const auto& [name, value] : json.members())
        if (known.count(name) == 0) {
            error = where + ": unknown member \"" + name + "\"";
            return false;
        }
    if (!Text(json, "member", true, out.member, where, error) || !Text(json, "table", true, out.table, where, error))
        return false;
    // From here on the messages can carry the member's name, which is known only now. A second
    // part "orders" whose first child "lines" has no link gives: part 2 (orders) nested 1 (lines):
    // "link" is missing.
    const std::string named = where + " (" + out.member + ")";
    if (child && (!Text(json, "link", true, out.link, named, error) ||
                  !Text(json, "parent", true, out.parent, named, error)))
        return false;
    if (const JsonValue* d = json.Find("dates")) {
        if (!d->isArray()) {
            error = named + ": \"dates\" must be an array of field names";
            return false;
        }
        // Only the type of each entry is checked here. No schema is at hand, so whether a name is
        // a field of the table has to be found out by the user of the description.
        for (const JsonValue& f : d->items()) {
            if (!f.isString()) {
                error = named + ": \"dates\" must be an array of field names";
                return false;
            }
            out.dates.push_back(f.string());
        }
    }
    if (const JsonValue* o = json.Find("optional")) {
        if (!o->isBool()) {
            error = named + ": \"optional\" must be true or false";
            return false;
        }
        out.optional = o->boolean();
    }
    if (const JsonValue* n = json.Find("nested")) {
        if (!n->isArray()) {
            error = named + ": \"nested\" must be an array";
            return false;
        }
        for (size_t i = 0; i < n->items().size(); ++i) {
            DocumentPart c;
            if (!Part(n->items()[i], true, c, named + " nested " + std::to_string(i + 1), error)) return false;
            out.nested.push_back(std::move(c));
        }
    }
    return true;
}

}  // namespace

// Fills out as it goes, so after a false return out may hold the head and the parts read before
// the fault and must not be used.
bool ParseDocumentDescription(std::string_view text, DocumentDescription& out, std::string& error) {
    JsonValue json;
    if (!ParseJson(text, json, error)) return false;
    if (!json.isObject()) {
        error = "the description must be a JSON object";
        return false;
    }
    // Names already taken at the top of the document. Head members enter it first, so a part named
    // like a head member is refused as well as one named like an earlier part.
    std::set<std::string> members;
    // This pass takes in the head and refuses unknown names, while the parts wait until it is
    // over. The check for names used twice therefore works even when "parts" stands before "head"
    // in the text.
    for (const auto& [name, value] : json.members()) {
        if (name == "head") {
            if (!value.isObject()) {
                error = "\"head\" must be an object";
                return false;
            }
            for (const auto& m : value.members()) {
                members.insert(m.first);
                out.head.push_back(m);
            }
        } else if (name != "parts") {
            error = "unknown member \"" + name + "\"";
            return false;
        }
    }
    const JsonValue* parts = json.Find("parts");
    if (parts == nullptr || !parts->isArray()) {
        error = "\"parts\" must be an array";
        return false;
    }
    for (size_t i = 0; i < parts->items().size(); ++i) {
        DocumentPart p;
        if (!Part(parts->items()[i], false, p, "part " + std::to_string(i + 1), error)) return false;
        // insert gives false in second when the name was there already. This must come before the
        // move below, which empties p.
        if (!members.insert(p.member).second) {
            error = "part " + std::to_string(i + 1) + ": the member \"" + p.member + "\" is there twice";
            return false;
        }
        out.parts.push_back(std::move(p));
    }
    return true;
}

}  // namespace zvl::tool
