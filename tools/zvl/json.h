// A small JSON value, a strict reader and a writer.
//
// The reader is for files a user hands the tool (schema files), so it
// trusts nothing: input must be one RFC 8259 value in well-formed UTF-8
// with nothing but white space after it; nesting deeper than kMaxDepth,
// strings longer than kMaxString bytes and more than kMaxItems values in
// all are refused with the line and column of the fault, never a crash.
// Duplicate member names are refused too, since a schema with two "size"
// members means something the user did not see.
//
// The writer produces UTF-8 with every control character escaped; member
// order is kept as inserted, so output is stable.
#ifndef ZVL_TOOL_JSON_H
#define ZVL_TOOL_JSON_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvl::tool {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue Bool(bool b);
    static JsonValue Number(double d);
    static JsonValue Integer(int64_t n);
    static JsonValue String(std::string s);
    static JsonValue Array();
    static JsonValue Object();

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    bool boolean() const { return bool_; }
    double number() const { return number_; }
    // The number as an integer when it is one exactly (no fraction, inside
    // the int64 range, written without loss); false otherwise.
    bool integer(int64_t& out) const;
    const std::string& string() const { return string_; }

    // Arrays.
    const std::vector<JsonValue>& items() const { return items_; }
    JsonValue& Push(JsonValue v);
    // Objects.
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
    const JsonValue* Find(std::string_view name) const;
    JsonValue& Set(std::string name, JsonValue v);  // replaces an existing member

    bool operator==(const JsonValue& other) const;

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    bool exactInteger_ = false;  // number_ holds an integer given exactly
    int64_t integer_ = 0;
    double number_ = 0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

struct JsonLimits {
    int maxDepth = 64;
    size_t maxString = size_t(1) << 20;
    size_t maxItems = size_t(1) << 20;
};

// Parses text into out. On failure returns false and sets error to
// "line L, column C: what".
bool ParseJson(std::string_view text, JsonValue& out, std::string& error,
               const JsonLimits& limits = JsonLimits{});

// Writes a value: pretty (two-space indentation, one member per line) or
// compact on one line (JSON lines).
std::string WriteJson(const JsonValue& value, bool pretty);

// Appends s as a JSON string literal. s must be UTF-8; any malformed byte
// is written as U+FFFD so that output is always valid JSON.
void AppendJsonString(std::string& out, std::string_view s);

// Now as ISO 8601 in UTC ("2026-12-19T16:45:00Z"), as our JSON documents
// (backup manifests, the catalogue's export) carry their time of writing.
std::string UtcTimestamp();

}  // namespace zvl::tool

#endif
