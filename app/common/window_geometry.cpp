// The geometry rules and their binding to the window and INI services.
#include "common/window_geometry.h"

#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sarnovax {

// Carries a window's placement and a list's column widths between the active window and text
// values in an INI section. RestoreGeometry and SaveGeometry hold the rules and see only the two
// interfaces; ActiveWindow and IniStore bind these to the runtime, one of each per public call.
// Stored numbers pass through GeometryNumber, where 0 stands for missing, damaged and out of range
// alike.
int32_t GeometryNumber(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    size_t last = text.find_last_not_of(" \t");
    std::string t = text.substr(first, last - first + 1);
    char* end = nullptr;
    // strtod sets errno only on a range error and does not clear it, so an old value would look
    // like a failure.
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole trimmed text must be used up: "5px" gives 0, while "1e2" gives 100. The finite
    // check turns away "inf" and "nan", which strtod accepts.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return 0;
    v = std::trunc(v);
    // Checked before the cast, since converting a double that does not fit an int32_t is
    // undefined.
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return static_cast<int32_t>(v);
}

void RestoreGeometry(GeometryWindow& window, GeometryStore& store, const std::string& section) {
    auto number = [&](const char* key) { return GeometryNumber(store.read(section, key)); };
    if (number("XPosit") == 0) return;
    if (!window.maximized()) {
        Placement p = window.placement();
        int32_t x = number("XPosit"), y = number("YPosit");
        bool apply = x != 0 && y != 0;
        // For a window of fixed size p keeps the size just read from it, so place only moves it
        // and stored sizes are not looked at.
        if (apply && window.resizable()) {
            int32_t w = number("Width"), h = number("Height");
            apply = w != 0 && h != 0;
            p.width = w;
            p.height = h;
        }
        if (apply) {
            p.x = x;
            p.y = y;
            window.place(p);
        }
    }
    // Comes after place, so the normal placement is set before the window is maximised. Any text
    // but exactly "Yes" sets the normal state.
    window.setMaximized(store.read(section, "Maximize") == "Yes");
}

void SaveGeometry(GeometryWindow& window, GeometryStore& store, const std::string& section) {
    // Read before the next line clears it. The window has to leave the maximised state so that
    // placement gives its normal position, and it stays that way afterwards.
    const char* maximize = window.maximized() ? "Yes" : "No";
    window.setMaximized(false);
    Placement p = window.placement();
    store.write(section, "Maximize", maximize);
    store.write(section, "XPosit", std::to_string(p.x));
    store.write(section, "YPosit", std::to_string(p.y));
    store.write(section, "Width", std::to_string(p.width));
    store.write(section, "Height", std::to_string(p.height));
}

namespace {

class ActiveWindow : public GeometryWindow {
public:
    ActiveWindow() : w_(Tes_ActiveWindow()) {}
    bool maximized() override { return Tes_GetPropL(w_, 0, TES_PROP_MAXIMIZED) != 0; }
    void setMaximized(bool on) override { Tes_SetPropL(w_, 0, TES_PROP_MAXIMIZED, on ? 1 : 0); }
    bool resizable() override { return Tes_GetPropL(w_, 0, TES_PROP_RESIZABLE) != 0; }
    Placement placement() override {
        Placement p;
        Tes_GETPOSITION(w_, &p.x, &p.y, &p.width, &p.height);
        return p;
    }
    void place(const Placement& p) override { Tes_SETPOSITION(w_, p.x, p.y, p.width, p.height); }
    bool valid() const { return w_ != 0; }

private:
    TesWindow w_;
};

// Keeps the caller's file name pointer, not a copy, so the name must outlive the store.
class IniStore : public GeometryStore {
public:
    explicit IniStore(const char* file) : file_(file) {}
    std::string read(const std::string& section, const std::string& key) override {
        return tsrun::GetIni(section.c_str(), key.c_str(), "", file_);
    }
    // A write that fails (a full disk, a read-only directory) only loses
    // the placement for the next run; the window closes all the same.
    void write(const std::string& section, const std::string& key, const std::string& value) override {
        Tes_PUTINI(section.c_str(), key.c_str(), value.c_str(), file_);
    }

private:
    const char* file_;
};

}  // namespace

void RestoreWindowGeometry(const char* iniFile, const char* section) {
    ActiveWindow window;
    // Null names must be caught here, because building a std::string from a null section is
    // undefined.
    if (!window.valid() || !iniFile || !section) return;
    IniStore store(iniFile);
    RestoreGeometry(window, store, section);
}

void SaveWindowGeometry(const char* iniFile, const char* section) {
    ActiveWindow window;
    if (!window.valid() || !iniFile || !section) return;
    IniStore store(iniFile);
    SaveGeometry(window, store, section);
}

namespace {
constexpr const char* kListColumnsKey = "ListColumns";
}

void RestoreListColumns(const char* iniFile, const char* section, int32_t field) {
    const TesWindow window = Tes_ActiveWindow();
    if (window == 0 || !iniFile || !section) return;
    const std::string widths = tsrun::GetIni(section, kListColumnsKey, "", iniFile);
    if (!widths.empty()) Tes_SetPropS(window, field, TES_PROP_COLUMNS, widths.c_str());
}

void SaveListColumns(const char* iniFile, const char* section, int32_t field) {
    const TesWindow window = Tes_ActiveWindow();
    if (window == 0 || !iniFile || !section) return;
    // Zeroed so that, if no widths are delivered, the test below finds an empty text and leaves
    // the stored widths alone.
    char widths[512] = {};
    Tes_GetPropS(window, field, TES_PROP_COLUMNS, widths, sizeof widths);
    if (widths[0] != '\0') Tes_PUTINI(section, kListColumnsKey, widths, iniFile);
}

}  // namespace sarnovax
