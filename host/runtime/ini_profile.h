// Profile text in memory: finding and changing one value of an INI file's
// bytes while keeping every other byte as it was. Pure functions, no I/O;
// the file side lives in ini_file.cpp.
#ifndef TSRUN_INI_PROFILE_H
#define TSRUN_INI_PROFILE_H

#include <optional>
#include <string>
#include <string_view>

namespace tsrun::ini {

// ASCII case-insensitive equality (section, key and file names).
bool EqualNoCase(std::string_view a, std::string_view b);

// The value of section/key in text, or nothing when either is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// text with section/key set to value (nullptr value: key removed; empty key
// view with removeSection: whole section removed).
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     const std::string* value);
std::string RemoveSection(std::string_view text, std::string_view section);

// Whether a section name, key or value can be stored without changing the
// file's structure.
bool ValidSection(std::string_view s);
bool ValidKey(std::string_view k);
bool ValidValue(std::string_view v);

}  // namespace tsrun::ini

#endif
