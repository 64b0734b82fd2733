// Windows-1252 and UTF-8 through iconv.
#include "ansi_text.h"

#include <iconv.h>

#include <cerrno>

namespace sarnovax {
namespace {

// Converts in one go; false when iconv stops before the end of the input.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    // Converts text between Windows-1252 and UTF-8, opening an iconv descriptor for each
    // conversion. Both directions first try the whole text; only AnsiToUtf8 goes on byte by byte
    // when that fails.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // A Windows-1252 character takes at most 3 bytes in UTF-8, so the buffer cannot run out.
    out.assign(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Done on failure too, so out then holds the part converted before the stop.
    out.resize(out.size() - dstLeft);
    return r != static_cast<size_t>(-1) && srcLeft == 0;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    if (Convert("UTF-8", "CP1252", ansi, out)) return out;
    // Drops the part the failed attempt left behind.
    out.clear();
    for (unsigned char c : ansi) {
        std::string one;
        const char byte = static_cast<char>(c);
        if (c < 0x80) out.push_back(byte);
        else if (Convert("UTF-8", "CP1252", std::string_view(&byte, 1), one)) out += one;
        else out += "\xEF\xBF\xBD";
    }
    return out;
}

bool Utf8ToAnsi(std::string_view utf8, std::string& ansi) { return Convert("CP1252", "UTF-8", utf8, ansi); }

}  // namespace sarnovax
