// Message templates translated, then filled in.
#include "data/message_text.h"

#include <vector>

#include "tsrun_picture.h"
#include "tsrun_window.h"

namespace sarnovax {

// Composes the catalogue's message and date texts. Message copies the translated template in a
// single pass, so a value it puts in is not scanned again; DateText formats a day number through a
// compiled picture.
std::string Message(const char* text, std::initializer_list<std::string_view> values) {
    const std::string translated = Tes_Translate(text);
    const std::vector<std::string_view> v(values);
    std::string out;
    out.reserve(translated.size());
    for (size_t i = 0; i < translated.size(); ++i) {
        const char c = translated[i];
        // One digit is read, so %10 gives the first value followed by 0.
        if (c == '%' && i + 1 < translated.size() && translated[i + 1] >= '1' && translated[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(translated[i + 1] - '1');
            if (n < v.size()) {
                out.append(v[n]);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::string DateText(int32_t day) {
    if (day == 0) return "";
    // Compiled at the first call with a date, then reused.
    static const TesPicture picture = [] {
        TesPicture p{};
        Tes_PictureCompile("@d2", &p);
        return p;
    }();
    char out[32] = "";
    Tes_PictureFormatNumber(&picture, day, out, sizeof out, nullptr);
    return out;
}

}  // namespace sarnovax
