// Window geometry kept between runs: each procedure restores its window's
// position, size and maximised state from its own section of the INI file
// right after opening it, and saves them just before closing it.
//
// Keys of a section (all text): "Maximize" ("Yes"/"No"), "XPosit",
// "YPosit", "Width", "Height" in the window's dialog units, for its normal
// (not maximised) placement. A stored x of 0 reads as "never saved", so
// nothing, not even the maximised state, is restored from it.
//
// A list's column widths (after the user resized them) are kept beside,
// as "ListColumns": the widths in dialog units, comma separated.
//
// The rules are written over two small interfaces so that they can be
// tested without widgets; RestoreWindowGeometry and SaveWindowGeometry apply
// them to the calling procedure's active window and the INI services.
//
// Contract
//   Job:     keep a window's placement and a list's column widths in the INI
//            file between runs
//   Owns:    nothing: values are read from and written to the INI file
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: a missing or damaged value leaves the window as it opened
#ifndef SARNOVAX_WINDOW_GEOMETRY_H
#define SARNOVAX_WINDOW_GEOMETRY_H

#include <cstdint>
#include <string>

namespace sarnovax {

struct Placement {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class GeometryWindow {
public:
    virtual ~GeometryWindow() = default;
    virtual bool maximized() = 0;
    virtual void setMaximized(bool on) = 0;
    virtual bool resizable() = 0;
    virtual Placement placement() = 0;  // the normal placement
    virtual void place(const Placement& p) = 0;
};

class GeometryStore {
public:
    virtual ~GeometryStore() = default;
    // The key's text; empty when it is missing.
    virtual std::string read(const std::string& section, const std::string& key) = 0;
    virtual void write(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// A stored number: the text as a number truncated toward zero; text that is
// missing or not a number (blanks around it allowed) is 0.
int32_t GeometryNumber(const std::string& text);

void RestoreGeometry(GeometryWindow& window, GeometryStore& store, const std::string& section);
void SaveGeometry(GeometryWindow& window, GeometryStore& store, const std::string& section);

// The calling procedure's active window, kept in iniFile.
void RestoreWindowGeometry(const char* iniFile, const char* section);
void SaveWindowGeometry(const char* iniFile, const char* section);
// The column widths of list `field` of the calling procedure's active window.
void RestoreListColumns(const char* iniFile, const char* section, int32_t field);
void SaveListColumns(const char* iniFile, const char* section, int32_t field);

}  // namespace sarnovax

#endif
