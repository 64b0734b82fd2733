// The schema's JSON form: reading with checks, layout, the driver's
// verdict, and writing.
#include "schema.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "declaration.h"
#include "entry_layout.h"
#include "errors.h"
#include "table_handle.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// One row ties a JSON type name to the driver's type code and element size. ReadType goes from
// name to code, TypeName from code to name, and FixedSize from code to size, so all three follow
// this one table.
struct TypeEntry {
    const char* name;
    uint8_t code;
    uint32_t size;  // fixed element size, 0 when the declaration gives it
};

// Names are stored in lower case because ReadType lowers the user's text before comparing. A size
// of 0 means the JSON must give the size, or, for a group, that LayOut sums it from the members. A
// new row also needs its name in the list of known types that ReadType puts in its message.
constexpr TypeEntry kTypes[] = {
    {"byte", ZVL_TYPE_BYTE, 1},       {"short", ZVL_TYPE_SHORT, 2},   {"ushort", ZVL_TYPE_USHORT, 2},
    {"long", ZVL_TYPE_LONG, 4},       {"ulong", ZVL_TYPE_ULONG, 4},   {"sreal", ZVL_TYPE_SREAL, 4},
    {"real", ZVL_TYPE_REAL, 8},       {"decimal", ZVL_TYPE_DECIMAL, 0}, {"string", ZVL_TYPE_STRING, 0},
    {"cstring", ZVL_TYPE_CSTRING, 0}, {"pstring", ZVL_TYPE_PSTRING, 0}, {"group", ZVL_TYPE_GROUP, 0},
};

// Types the driver keeps only where they overlay stored fields.
bool IsUnstored(uint8_t t) { return t == 4 || t == 5 || t == 11 || t == 13 || t == 14; }
bool IsText(uint8_t t) { return t == ZVL_TYPE_STRING || t == ZVL_TYPE_CSTRING || t == ZVL_TYPE_PSTRING; }
// Code 11 has no name in kTypes but follows the decimal rules: it needs a declared size, may carry
// decimals, and is held to the same digit limit.
bool IsDecimal(uint8_t t) { return t == ZVL_TYPE_DECIMAL || t == 11; }

// Looks in kTypes first, then at the overlay codes that have no name there. Code 11 falls through
// to 0 because its size is declared, as a decimal's is. ReadFields takes 0 to mean that the size
// must come from the JSON or from group members, so a scalar type missing here would be treated as
// text is.
uint32_t FixedSize(uint8_t t) {
    for (const TypeEntry& e : kTypes) {
        if (e.code == t) return e.size;
    }
    if (t == 4 || t == 5 || t == 13) return 4;
    if (t == 14) return 8;
    return 0;
}

// The one case folding used for type names, field lookup and the uniqueness checks, so "Name" and
// "NAME" count as the same everywhere. The cast to unsigned char matters because std::tolower is
// undefined for negative char values other than EOF.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads the members of one JSON object, refusing unknown ones.
class Members {
public:
    // Keeps references to the JSON object and to the caller's error string, so both must outlive
    // this reader. The text in what is copied and becomes the start of each message.
    Members(const JsonValue& object, std::string what, std::string& error)
        : object_(object), what_(std::move(what)), error_(error) {}

    // Call this before the other readers: it is the step that establishes that the value is an
    // object at all. It stops at the first member not in the list, which is how a misspelt
    // optional member gets reported instead of being taken as left out.
    bool Check(std::initializer_list<const char*> allowed) {
        if (!object_.isObject()) return Fail("must be a JSON object");
        for (const auto& m : object_.members()) {
            bool known = false;
            for (const char* a : allowed) known = known || m.first == a;
            if (!known) return Fail("has an unknown member \"" + m.first + "\"");
        }
        return true;
    }
    const JsonValue* Get(const char* name) const { return object_.Find(name); }

    // A missing optional member returns true and leaves out as it was, so the caller's default
    // stands. A missing required one sets the error and returns false. Unsigned follows the same
    // pattern.
    bool String(const char* name, bool required, std::string& out) {
        const JsonValue* v = Get(name);
        if (v == nullptr) return !required || Fail(std::string("needs \"") + name + "\"");
        if (!v->isString()) return Fail(std::string("\"") + name + "\" must be a string");
        if (v->string().find('\0') != std::string::npos)
            return Fail(std::string("\"") + name + "\" must not contain a NUL character");
        out = v->string();
        return true;
    }
    // present is set when the member was given.
    bool Unsigned(const char* name, bool required, uint64_t max, uint64_t& out, bool* present = nullptr) {
        const JsonValue* v = Get(name);
        if (present) *present = v != nullptr;
        if (v == nullptr) return !required || Fail(std::string("needs \"") + name + "\"");
        int64_t n;
        // The sign is tested before the cast, since -1 as uint64_t would become a huge number.
        // With max 255, 255 passes and 256 is refused.
        if (!v->integer(n) || n < 0 || uint64_t(n) > max)
            return Fail(std::string("\"") + name + "\" must be a whole number from 0 to " + std::to_string(max));
        out = uint64_t(n);
        return true;
    }
    bool Bool(const char* name, bool& out, bool* present = nullptr) {
        const JsonValue* v = Get(name);
        if (present) *present = v != nullptr;
        if (v == nullptr) return true;
        if (!v->isBool()) return Fail(std::string("\"") + name + "\" must be true or false");
        out = v->boolean();
        return true;
    }
    // Returns false so that a caller can report and leave in one statement. With what_ as field
    // "ID" and the text needs "type", the message reads: field "ID" needs "type".
    bool Fail(const std::string& what) {
        error_ = what_ + " " + what;
        return false;
    }

private:
    const JsonValue& object_;
    std::string what_;
    std::string& error_;
};

// What the JSON said about a field beyond the model, for the layout checks.
struct Given {
    // One Given is pushed for each field, so the same index serves this list and
    // TableSchema::fields. The two flags tell a value left out from one given as 0 or false; only
    // given values are later compared with the computed layout.
    bool size = false;
    uint64_t sizeValue = 0;
    bool overlay = false;
    bool overlayValue = false;
};

// The position is the number of fields read so far, nested members included, so an unnamed third
// entry is "field 3" even inside a group. That is the same counting that key components use when
// they name a field by position.
std::string FieldWhat(const JsonValue& v, size_t position) {
    const JsonValue* name = v.isObject() ? v.Find("name") : nullptr;
    if (name != nullptr && name->isString()) return "field \"" + name->string() + "\"";
    return "field " + std::to_string(position + 1);
}

// Accepts a name in any letter case, or one of the five numeric codes that have no name. A number
// for a type that does have a name is refused, so each type has one spelling, which is also the
// one FieldsToJson writes.
bool ReadType(const JsonValue* v, Members& m, uint8_t& out) {
    if (v == nullptr) return m.Fail("needs \"type\"");
    if (v->isString()) {
        for (const TypeEntry& e : kTypes) {
            if (Lower(v->string()) == e.name) {
                out = e.code;
                return true;
            }
        }
        return m.Fail("has an unknown type \"" + v->string() +
                      "\" (known: byte short ushort long ulong sreal real decimal string cstring pstring group)");
    }
    int64_t n;
    if (v->integer(n) && (n == 4 || n == 5 || n == 11 || n == 13 || n == 14)) {
        out = static_cast<uint8_t>(n);
        return true;
    }
    return m.Fail("has a type that is neither a type name nor one of the codes 4, 5, 11, 13, 14");
}

// Appends each field to the flat list before its members, depth first, which gives the list order
// the driver's reading is later compared with. Only checks that need the field itself or its
// group's offset are made here; group sizes and overlays wait for LayOut.
bool ReadFields(const JsonValue& list, int parent, TableSchema& s, std::vector<Given>& given, std::string& error,
                int depth) {
    if (!list.isArray()) {
        error = parent < 0 ? "\"fields\" must be an array" : "field \"" + s.fields[parent].name + "\" has \"fields\" that are not an array";
        return false;
    }
    for (size_t i = 0; i < list.items().size(); ++i) {
        const JsonValue& v = list.items()[i];
        Members m(v, FieldWhat(v, s.fields.size()), error);
        if (!m.Check({"name", "type", "offset", "size", "elements", "overlay", "decimals", "picture", "date", "fields"}))
            return false;
        FieldSchema f;
        f.parent = parent;
        uint64_t n = 0;
        Given g;
        if (!m.String("name", true, f.name)) return false;
        if (!ReadType(m.Get("type"), m, f.type)) return false;
        if (!m.Unsigned("offset", true, UINT32_MAX, n)) return false;
        f.offset = static_cast<uint32_t>(n);
        if (!m.Unsigned("elements", false, UINT32_MAX, n)) return false;
        // n still holds the offset when "elements" is left out, so it may be used only if the
        // member is present. Otherwise a field at offset 40 would become an array of 40 elements.
        // The test for "decimals" below guards against the same reuse.
        if (m.Get("elements") != nullptr) {
            if (n == 0) return m.Fail("must have at least one element");
            f.elements = static_cast<uint32_t>(n);
        }
        uint64_t size = 0;
        if (!m.Unsigned("size", false, UINT32_MAX, size, &g.size)) return false;
        if (!m.Bool("overlay", g.overlayValue, &g.overlay)) return false;
        if (!m.Bool("date", f.date)) return false;
        if (f.date && f.type != ZVL_TYPE_LONG && f.type != ZVL_TYPE_ULONG)
            return m.Fail("is marked as a date but only long and ulong fields hold day numbers");
        // Presence is what counts, not content: even an empty picture on a number is refused.
        if (m.Get("picture") != nullptr && !IsText(f.type))
            return m.Fail("has a picture, which only text fields carry");
        if (!m.String("picture", false, f.picture)) return false;
        if (m.Get("decimals") != nullptr && !IsDecimal(f.type))
            return m.Fail("has decimals, which only decimal fields carry");
        if (!m.Unsigned("decimals", false, 255, n)) return false;
        if (m.Get("decimals") != nullptr) f.decimals = static_cast<uint8_t>(n);
        if (m.Get("fields") != nullptr && f.type != ZVL_TYPE_GROUP)
            return m.Fail("has member fields but is not a group");
        // Offsets are absolute for members too, so a member of a group at 20 must start at 20 or
        // later. The group is already in s.fields, because it is pushed before its members are
        // read.
        if (f.parent >= 0 && f.offset < s.fields[f.parent].offset)
            return m.Fail("starts before its group \"" + s.fields[f.parent].name + "\"");

        const uint32_t fixed = FixedSize(f.type);
        if (fixed != 0) {
            // The product is taken in 64 bits so the range test below sees the true value. A long
            // with 1073741824 elements makes 4294967296, one more than fits; in 32 bits it would
            // wrap to 0.
            const uint64_t whole = uint64_t(fixed) * f.elements;
            if (g.size && size != whole)
                return m.Fail("has size " + std::to_string(size) + " but its type and elements make it " +
                              std::to_string(whole));
            if (whole > UINT32_MAX) return m.Fail("is too large");
            size = whole;
        } else if (f.type != ZVL_TYPE_GROUP) {
            if (!g.size) return m.Fail("needs \"size\" (text and decimal fields have no fixed size)");
            // The size covers the whole field: 12 bytes for 3 elements gives 4 each, while 10
            // bytes leaves a remainder and is refused. The element count is at least 1 here, by
            // default or by the check above, so the modulo never divides by zero.
            if (size == 0 || size % f.elements != 0)
                return m.Fail("has size " + std::to_string(size) + ", which is not a whole, non-zero size for each of its " +
                              std::to_string(f.elements) + " elements");
            if (IsDecimal(f.type)) {
                const uint64_t bytes = size / f.elements;
                if (bytes > 255) return m.Fail("is a decimal of more than 255 bytes");
                // Two digits go in each byte less one half byte, so 4 bytes hold 7 digits: 7
                // decimals pass and 8 are refused. The size was checked to be non-zero, which
                // keeps the subtraction from going below zero.
                if (f.decimals > 2 * bytes - 1)
                    return m.Fail("has " + std::to_string(f.decimals) + " decimals but only " +
                                  std::to_string(2 * bytes - 1) + " digits");
            }
        }
        f.size = static_cast<uint32_t>(size);
        // Keeps the size as the JSON gave it. For a group, LayOut overwrites f.size with the sum
        // of the members, and SchemaFromJson then compares the two.
        g.sizeValue = size;
        s.fields.push_back(f);
        given.push_back(g);
        if (f.type == ZVL_TYPE_GROUP) {
            // The top list has depth 0, so groups may nest 32 deep; a group found at depth 32 is
            // refused whether or not it has members. This bounds the recursion here and in LayOut
            // and FieldsToJson for schemas read from JSON.
            if (depth >= 32) return m.Fail("nests groups too deeply");
            const JsonValue* members = m.Get("fields");
            if (members != nullptr &&
                !ReadFields(*members, static_cast<int>(s.fields.size() - 1), s, given, error, depth + 1))
                return false;
        }
    }
    return true;
}

// Works out sizes of groups and overlay flags exactly as the driver reads a
// field list: within one list an entry overlays when its offset is not above
// the largest seen and the list already has a size; members of an overlay
// are overlays; a list's size counts the entries that do not overlay in it.
uint64_t LayOut(TableSchema& s, int parent, bool inherited) {
    // Both values belong to this list alone; each group starts again from zero in its own call.
    // Example: a 4-byte field at 0, a 10-byte field at 4 and another at 4. The first two raise
    // running to 14 and largest to 4; the third is not above 4, so it overlays and running stays
    // 14.
    uint64_t running = 0, largest = 0;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        FieldSchema& f = s.fields[i];
        if (f.parent != parent) continue;
        // The test on running keeps the first entry from overlaying: at offset 0 it equals the
        // initial largest, but nothing has a size yet. Only starting offsets are compared, not
        // where earlier fields end.
        const bool own = f.offset <= largest && running != 0;
        f.overlay = inherited || own;
        if (f.type == ZVL_TYPE_GROUP) {
            // The flag goes down so that members of an overlaying group are overlays too, wherever
            // they lie within it. The size comes back up, which is why a group must be laid out
            // before it is added to running.
            const uint64_t member = LayOut(s, static_cast<int>(i), f.overlay);
            // The members describe one element, so a group of 6 bytes with 3 elements takes 18.
            // The result is capped because a plain cast could turn a total just past 32 bits into
            // a small size.
            const uint64_t whole = member * f.elements;
            f.size = whole > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(whole);
        }
        // This tests own rather than f.overlay. Members of an overlaying group all have overlay
        // set, but must still add up to their group's size; testing f.overlay would give every
        // such group size 0.
        if (!own) running += f.size;
        if (f.offset > largest) largest = f.offset;
    }
    return running;
}

bool ReadMemos(const JsonValue* list, TableSchema& s, std::string& error) {
    if (list == nullptr) return true;
    if (!list->isArray()) {
        error = "\"memos\" must be an array";
        return false;
    }
    for (size_t i = 0; i < list->items().size(); ++i) {
        const JsonValue& v = list->items()[i];
        const JsonValue* nm = v.isObject() ? v.Find("name") : nullptr;
        Members m(v, nm && nm->isString() ? "memo \"" + nm->string() + "\"" : "memo " + std::to_string(i + 1), error);
        if (!m.Check({"name", "label", "size", "binary", "no_conversion"})) return false;
        MemoSchema memo;
        uint64_t n = 0;
        if (!m.String("name", true, memo.name) || !m.String("label", false, memo.label)) return false;
        if (memo.name.empty()) return m.Fail("has an empty name");
        if (!m.Unsigned("size", true, UINT32_MAX, n)) return false;
        if (n > kMaxMemoSize) return m.Fail("is larger than " + std::to_string(kMaxMemoSize) + " bytes");
        memo.size = static_cast<uint32_t>(n);
        if (!m.Bool("binary", memo.binary) || !m.Bool("no_conversion", memo.noConversion)) return false;
        // A memo without a label, or with an empty one, takes its name as the label. ReadKeys does
        // the same for keys.
        if (memo.label.empty()) memo.label = memo.name;
        s.memos.push_back(memo);
    }
    if (s.memos.size() > 255) {
        error = "a table has at most 255 memos";
        return false;
    }
    return true;
}

// Needs the complete field list, since components are resolved to indexes in s.fields here and
// later code uses those indexes unchecked.
bool ReadKeys(const JsonValue* list, TableSchema& s, std::string& error) {
    if (list == nullptr) return true;
    if (!list->isArray()) {
        error = "\"keys\" must be an array";
        return false;
    }
    if (list->items().size() > kMaxKeys) {
        error = "a table has at most " + std::to_string(kMaxKeys) + " keys";
        return false;
    }
    for (size_t i = 0; i < list->items().size(); ++i) {
        const JsonValue& v = list->items()[i];
        const JsonValue* nm = v.isObject() ? v.Find("name") : nullptr;
        Members m(v, nm && nm->isString() ? "key \"" + nm->string() + "\"" : "key " + std::to_string(i + 1), error);
        if (!m.Check({"name", "label", "components", "duplicates", "case_insensitive", "omit_blank", "index",
                      "runtime_index"}))
            return false;
        KeySchema k;
        if (!m.String("name", true, k.name) || !m.String("label", false, k.label)) return false;
        if (k.name.empty()) return m.Fail("has an empty name");
        bool runtime = false, runtimeGiven = false;
        if (!m.Bool("duplicates", k.duplicates) || !m.Bool("case_insensitive", k.caseInsensitive) ||
            !m.Bool("omit_blank", k.omitBlank) || !m.Bool("index", k.index) ||
            !m.Bool("runtime_index", runtime, &runtimeGiven))
            return false;
        const JsonValue* comps = m.Get("components");
        if (comps != nullptr && !comps->isArray()) return m.Fail("has \"components\" that are not an array");
        if (comps != nullptr) {
            if (comps->items().size() > 255) return m.Fail("has more than 255 components");
            for (size_t c = 0; c < comps->items().size(); ++c) {
                const JsonValue& cv = comps->items()[c];
                // The component reader gets an error string of its own, which is copied out only
                // on failure. The checks after it report through m, so their messages start with
                // the key instead of the component.
                std::string cerror;
                Members cm(cv, "component " + std::to_string(c + 1) + " of key \"" + k.name + "\"", cerror);
                std::string field;
                KeyComponentSchema kc;
                const JsonValue* fv = cv.isObject() ? cv.Find("field") : nullptr;
                int64_t position = 0;
                const bool byPosition = fv != nullptr && fv->integer(position);
                // Check runs first so that a component that is not an object is refused as such.
                // "field" is read as a string only when it was not a whole number; if it is
                // missing, String reports that.
                if (!cm.Check({"field", "descending"}) || (!byPosition && !cm.String("field", true, field)) ||
                    !cm.Bool("descending", kc.descending)) {
                    error = cerror;
                    return false;
                }
                if (byPosition) {
                    if (position < 1 || uint64_t(position) > s.fields.size())
                        return m.Fail("names field number " + std::to_string(position) + ", which the table does not have");
                    field = "#" + std::to_string(position);
                    // Positions count from 1 and indexes from 0, so position 1 becomes index 0.
                    // The range test above keeps the result inside the field list.
                    kc.field = static_cast<int>(position - 1);
                } else {
                    // An empty name is turned away before FindField, which would otherwise match
                    // it against unnamed fillers.
                    kc.field = field.empty() ? -1 : FindField(s, field);
                }
                if (kc.field == -1) return m.Fail("names a field \"" + field + "\" that the table does not have");
                if (kc.field == -2) return m.Fail("names a field \"" + field + "\" that is not unique");
                if (s.fields[kc.field].elements > 1) return m.Fail("uses the array \"" + field + "\" as a component");
                k.components.push_back(kc);
            }
        }
        if (k.components.empty() && !k.index)
            return m.Fail("has no components (only an index may be declared without, as a runtime index)");
        // "runtime_index" is never stored. It follows from index and the lack of components, so a
        // given value is only checked against that.
        if (runtimeGiven && runtime != k.runtimeIndex())
            return m.Fail(runtime ? "is marked as a runtime index but is not an index without components"
                                  : "is an index without components, which makes it a runtime index");
        if (k.label.empty()) k.label = k.name;
        s.keys.push_back(k);
    }
    return true;
}

// The driver builds its handle from the declaration; what it refuses is
// refused here, and its reading of the layout must be the schema's.
bool CheckWithDriver(const TableSchema& s, std::string& error) {
    OwnedDeclaration d(s, "SCHEMA", "", true);
    const int32_t code = BuildHandle(d.get());
    if (code != 0) {
        error = "the driver refuses this table: error " + std::to_string(code) + " (" + ErrorMeaningOf(code) + ")";
        return false;
    }
    const TableHandle* h = HandleOf(d.get());
    // The counts must agree before the loop, which uses one index for both lists.
    if (h->fieldCount != s.fields.size()) {
        error = "the driver reads a different number of fields";
        return false;
    }
    bool same = true;
    for (uint32_t i = 0; same && i < h->fieldCount; ++i) {
        const FieldInfo& fi = h->fields[i];
        const FieldSchema& f = s.fields[i];
        // Compares what LayOut worked out, group sizes and overlay flags included, with the
        // driver's own reading. A change to LayOut that departs from the driver shows up here as a
        // refused schema. The loop ends at the first difference, so the message names that field.
        same = fi.type == f.type && fi.offset == f.offset && fi.size == f.size && fi.elementCount == f.elements &&
               (fi.overlay != 0) == f.overlay;
        if (!same) error = "the driver reads field \"" + f.name + "\" differently from this schema";
    }
    return same;
}

}  // namespace

void LayOutFields(TableSchema& schema) { LayOut(schema, -1, false); }

const char* TypeName(uint8_t type) {
    for (const TypeEntry& e : kTypes) {
        if (e.code == type) return e.name;
    }
    return "";
}

uint32_t ScalarTypeSize(uint8_t type) { return FixedSize(type); }

// Goes on after the first match to tell a unique name from a repeated one, and gives up at the
// second. An empty name matches unnamed fields, so callers test for that first.
int FindField(const TableSchema& schema, const std::string& name) {
    const std::string want = Lower(name);
    int found = -1;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (Lower(schema.fields[i].name) == want) {
            if (found >= 0) return -2;
            found = static_cast<int>(i);
        }
    }
    return found;
}

bool SchemaFromJson(const JsonValue& json, TableSchema& out, std::string& error) {
    // Everything is built in a local schema and moved to out at the very end, so a refusal leaves
    // the caller's schema as it was.
    TableSchema s;
    Members root(json, "the schema", error);
    if (!root.Check({"record_length", "oem", "fields", "memos", "keys"})) return false;
    uint64_t recordLength = 0;
    bool recordLengthGiven = false;
    if (!root.Unsigned("record_length", false, UINT32_MAX, recordLength, &recordLengthGiven)) return false;
    if (!root.Bool("oem", s.oem)) return false;
    const JsonValue* fields = root.Get("fields");
    if (fields == nullptr) {
        error = "the schema needs \"fields\"";
        return false;
    }
    std::vector<Given> given;
    if (!ReadFields(*fields, -1, s, given, error, 0)) return false;
    // Must come before the checks below, which rely on the final group sizes and overlay flags,
    // and before the key lengths are added up.
    LayOut(s, -1, false);

    // Names must be unique, fields and memos together, since both become
    // columns of CSV and members of JSON records.
    std::set<std::string> names;
    for (const FieldSchema& f : s.fields) {
        // Unnamed fields are skipped, as a table may have several fillers. The set is kept for the
        // memo names further down, so a memo cannot share a name with a field.
        if (!f.name.empty() && !names.insert(Lower(f.name)).second) {
            error = "the name \"" + f.name + "\" is used by more than one field";
            return false;
        }
    }
    uint64_t end = 0;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const FieldSchema& f = s.fields[i];
        const Given& g = given[i];
        const std::string what = "field \"" + f.name + "\" ";
        if (f.type == ZVL_TYPE_GROUP && g.size && g.sizeValue != f.size) {
            error = what + "has size " + std::to_string(g.sizeValue) + " but its members make it " +
                    std::to_string(f.size);
            return false;
        }
        if (g.overlay && g.overlayValue != f.overlay) {
            error = what + (f.overlay ? "overlays earlier fields by its offset, but says \"overlay\": false"
                                      : "does not overlay any earlier field, but says \"overlay\": true");
            return false;
        }
        if (IsUnstored(f.type) && !f.overlay) {
            error = what + "has type " + std::to_string(f.type) + ", which the driver keeps only in a field that overlays another";
            return false;
        }
        if (IsText(f.type) && !f.overlay && f.elementSize() > kMaxTextLength) {
            error = what + "is longer than " + std::to_string(kMaxTextLength) + " bytes";
            return false;
        }
        // The furthest end of any field, not the sum of sizes: a 4-byte field at 0 and a 59-byte
        // one at 4 give 63, and gaps count. Overlays count too, so when the length is left out it
        // covers them, whereas a given length need not.
        end = std::max<uint64_t>(end, uint64_t(f.offset) + f.size);
    }
    if (recordLengthGiven) {
        for (const FieldSchema& f : s.fields) {
            // An overlay may reach past the record, as the driver allows.
            if (!f.overlay && uint64_t(f.offset) + f.size > recordLength) {
                error = "field \"" + f.name + "\" ends at byte " + std::to_string(uint64_t(f.offset) + f.size) +
                        ", past the record length " + std::to_string(recordLength);
                return false;
            }
        }
    } else {
        recordLength = end;
    }
    if (recordLength > kMaxRecordLength) {
        error = "the record is " + std::to_string(recordLength) + " bytes long; the driver takes at most " +
                std::to_string(kMaxRecordLength);
        return false;
    }
    s.recordLength = static_cast<uint32_t>(recordLength);
    if (!ReadMemos(root.Get("memos"), s, error)) return false;
    for (const MemoSchema& m : s.memos) {
        if (!names.insert(Lower(m.name)).second) {
            error = "the name \"" + m.name + "\" is used by more than one field or memo";
            return false;
        }
    }
    if (!ReadKeys(root.Get("keys"), s, error)) return false;
    std::set<std::string> keyNames;
    for (const KeySchema& k : s.keys) {
        if (!keyNames.insert(Lower(k.name)).second) {
            error = "the key name \"" + k.name + "\" is used twice";
            return false;
        }
    }
    // What one entry of the file's tree can hold bounds records and keys.
    if (s.recordLength > kMaxStoredRecordLength) {
        error = "the record is " + std::to_string(s.recordLength) + " bytes long; a data file holds records of at most " +
                std::to_string(kMaxStoredRecordLength) + " bytes";
        return false;
    }
    for (const KeySchema& k : s.keys) {
        uint64_t length = 0;
        // Arrays were refused as components, so a field's size is that of its single element; for
        // a group it is the sum of its members. A 4-byte and a 20-byte component make 24. A
        // runtime index has none and comes to 0.
        for (const KeyComponentSchema& c : k.components) length += s.fields[c.field].size;
        const uint32_t limit = k.duplicates ? kMaxDuplicateKeyValue : kMaxUniqueKeyValue;
        if (length > limit) {
            error = "key \"" + k.name + "\" is " + std::to_string(length) + " bytes long; a " +
                    (k.duplicates ? "key allowing duplicates" : "unique key") + " holds at most " +
                    std::to_string(limit);
            return false;
        }
    }
    // Runs last, so the declaration is built only from a schema that has passed the checks above,
    // with their messages naming the field, memo or key.
    if (!CheckWithDriver(s, error)) return false;
    out = std::move(s);
    return true;
}

namespace {

// Turns the flat list back into nested ones: each call picks the entries with the given parent, -1
// for the top, and keeps their order. Reading the result therefore yields the same field
// positions, which key components may depend on.
JsonValue FieldsToJson(const TableSchema& s, int parent) {
    JsonValue list = JsonValue::Array();
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const FieldSchema& f = s.fields[i];
        if (f.parent != parent) continue;
        JsonValue o = JsonValue::Object();
        o.Set("name", JsonValue::String(f.name));
        const char* type = TypeName(f.type);
        // A code without a name is written as a number, the form in which ReadType accepts it.
        o.Set("type", *type ? JsonValue::String(type) : JsonValue::Integer(f.type));
        o.Set("offset", JsonValue::Integer(f.offset));
        o.Set("size", JsonValue::Integer(f.size));
        o.Set("elements", JsonValue::Integer(f.elements));
        o.Set("overlay", JsonValue::Bool(f.overlay));
        // Written only for decimals, as "picture" is only for text, because ReadFields refuses
        // these members on other types even with a default value.
        if (IsDecimal(f.type)) o.Set("decimals", JsonValue::Integer(f.decimals));
        if (IsText(f.type)) o.Set("picture", JsonValue::String(f.picture));
        if (f.date) o.Set("date", JsonValue::Bool(true));
        if (f.type == ZVL_TYPE_GROUP) o.Set("fields", FieldsToJson(s, static_cast<int>(i)));
        list.Push(std::move(o));
    }
    return list;
}

}  // namespace

JsonValue SchemaToJson(const TableSchema& s) {
    JsonValue root = JsonValue::Object();
    root.Set("record_length", JsonValue::Integer(s.recordLength));
    root.Set("oem", JsonValue::Bool(s.oem));
    root.Set("fields", FieldsToJson(s, -1));
    JsonValue memos = JsonValue::Array();
    for (const MemoSchema& m : s.memos) {
        JsonValue o = JsonValue::Object();
        o.Set("name", JsonValue::String(m.name));
        o.Set("label", JsonValue::String(m.label));
        o.Set("size", JsonValue::Integer(m.size));
        o.Set("binary", JsonValue::Bool(m.binary));
        o.Set("no_conversion", JsonValue::Bool(m.noConversion));
        memos.Push(std::move(o));
    }
    root.Set("memos", std::move(memos));
    JsonValue keys = JsonValue::Array();
    for (const KeySchema& k : s.keys) {
        JsonValue o = JsonValue::Object();
        o.Set("name", JsonValue::String(k.name));
        o.Set("label", JsonValue::String(k.label));
        JsonValue comps = JsonValue::Array();
        for (const KeyComponentSchema& c : k.components) {
            JsonValue co = JsonValue::Object();
            // By name where the name says which field; by position (from 1)
            // for a field without a name of its own.
            const std::string& name = s.fields[c.field].name;
            // The name is used only if looking it up leads back to this same field. Otherwise the
            // position is written: index 2 becomes 3, and ReadKeys takes the 1 off again.
            if (!name.empty() && FindField(s, name) == c.field) co.Set("field", JsonValue::String(name));
            else co.Set("field", JsonValue::Integer(c.field + 1));
            co.Set("descending", JsonValue::Bool(c.descending));
            comps.Push(std::move(co));
        }
        o.Set("components", std::move(comps));
        o.Set("duplicates", JsonValue::Bool(k.duplicates));
        o.Set("case_insensitive", JsonValue::Bool(k.caseInsensitive));
        o.Set("omit_blank", JsonValue::Bool(k.omitBlank));
        o.Set("index", JsonValue::Bool(k.index));
        o.Set("runtime_index", JsonValue::Bool(k.runtimeIndex()));
        keys.Push(std::move(o));
    }
    root.Set("keys", std::move(keys));
    return root;
}

}  // namespace zvl::tool
