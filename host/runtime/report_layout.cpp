// Report page logic: bands stacked in the detail area, page breaks, and the
// header and footer of every page (see report_layout.h).
#include "report_layout.h"

#include "tsrun_picture.h"

namespace tsrun::report {
namespace {

// Turns a report declaration and a series of detail requests into pages of positioned texts.
// printDetail opens a page when none is started, breaks when the band does not fit and stacks the
// band at nextY_; endPage adds the footers and moves the page to finished_. All bands go through
// place, which reads each item's text at that moment, so a variable must hold its value when its
// band prints. The layout keeps a reference to the declaration, which must outlive it and have
// passed ValidDeclaration, since place follows its pointers unchecked.
constexpr int32_t kLetterWidthInches1000 = 8500;
constexpr int32_t kLetterHeightInches1000 = 11000;

// The product is formed in 64 bits because 8500 times the units passes the 32-bit range above
// 252645 units per inch. At 72 units per inch the default width is 8500 * 72 / 1000 = 612.
int32_t defaultWidth(const TesReportDecl& d) {
    return d.pageWidth > 0 ? d.pageWidth
                           : static_cast<int32_t>(int64_t{kLetterWidthInches1000} * d.unitsPerInch / 1000);
}
int32_t defaultHeight(const TesReportDecl& d) {
    return d.pageHeight > 0 ? d.pageHeight
                            : static_cast<int32_t>(int64_t{kLetterHeightInches1000} * d.unitsPerInch / 1000);
}

}  // namespace

std::string ItemText(const TesReportItem& item) {
    if (item.text) return item.text;
    if (!item.variable) return {};
    std::string value(item.variable, item.variableLength);
    size_t last = value.find_last_not_of(' ');
    // Trimming before the picture is applied makes an all-blank variable empty, which the pattern
    // test below relies on.
    value.resize(last == std::string::npos ? 0 : last + 1);
    if (item.picture && *item.picture) {
        TesPicture pic{};
        if (Tes_PictureCompile(item.picture, &pic) == 0 &&
            (pic.kind == TES_PIC_STRING || pic.kind == TES_PIC_PATTERN)) {
            // A blank pattern value prints as blanks, not as the bare pattern.
            if (pic.kind == TES_PIC_PATTERN && value.empty()) return {};
            // The extra byte is room for the terminator; the resize after formatting drops it
            // again.
            std::string out(static_cast<size_t>(pic.width) + 1, '\0');
            size_t full = 0;
            if (Tes_PictureFormatText(&pic, value.data(), value.size(), out.data(), out.size(), &full) == 0) {
                out.resize(full < out.size() ? full : out.size() - 1);
                value = out;
            }
        }
    }
    // Formatting may have padded the value to the picture's width, so it is trimmed a second time:
    // "ab" through @s5 comes back as "ab   " and ends as "ab".
    size_t end = value.find_last_not_of(' ');
    value.resize(end == std::string::npos ? 0 : end + 1);
    for (char& c : value)
        if (c == '\0') c = ' ';
    return value;
}

bool ValidDeclaration(const TesReportDecl& d) {
    if (d.unitsPerInch <= 0 || d.bandCount < 0 || (d.bandCount > 0 && !d.bands)) return false;
    int32_t w = defaultWidth(d), h = defaultHeight(d);
    if (w <= 0 || h <= 0) return false;
    if (d.detailX < 0 || d.detailY < 0 || d.detailWidth <= 0 || d.detailHeight <= 0) return false;
    // The sums are widened so that a large offset plus a large size cannot wrap around and pass as
    // small.
    if (int64_t{d.detailX} + d.detailWidth > w || int64_t{d.detailY} + d.detailHeight > h) return false;
    for (int32_t i = 0; i < d.bandCount; ++i) {
        const TesReportBand& b = d.bands[i];
        if (b.kind != TES_BAND_HEADER && b.kind != TES_BAND_DETAIL && b.kind != TES_BAND_FOOTER) return false;
        if (b.itemCount < 0 || (b.itemCount > 0 && !b.items) || b.height < 0) return false;
    }
    return true;
}

PageLayout::PageLayout(const TesReportDecl& decl)
    : decl_(decl), pageWidth_(defaultWidth(decl)), pageHeight_(defaultHeight(decl)) {}

void PageLayout::place(int32_t bandNumber, int32_t x, int32_t y) {
    const TesReportBand& b = decl_.bands[bandNumber - 1];
    for (int32_t i = 0; i < b.itemCount; ++i) {
        const TesReportItem& item = b.items[i];
        PlacedText t;
        t.x = x + item.x;
        t.y = y + item.y;
        t.width = item.width;
        t.height = item.height;
        t.text = ItemText(item);
        t.font.face = item.fontFace ? item.fontFace : (decl_.fontFace ? decl_.fontFace : "");
        t.font.points = item.fontPoints > 0 ? item.fontPoints : (decl_.fontPoints > 0 ? decl_.fontPoints : 10);
        // A style of 0 cannot by itself say "not given", so the item's style counts as soon as the
        // item sets a face, a size or a style. An item naming only Arial therefore gets style 0,
        // even when the report's default style is another.
        t.font.style = item.fontFace || item.fontPoints > 0 || item.fontStyle ? item.fontStyle : decl_.fontStyle;
        t.align = item.align;
        t.band = bandNumber;
        current_.texts.push_back(std::move(t));
    }
}

void PageLayout::startPage() {
    current_ = Page{};
    started_ = true;
    nextY_ = decl_.detailY;
    for (int32_t i = 0; i < decl_.bandCount; ++i)
        if (decl_.bands[i].kind == TES_BAND_HEADER) place(i + 1, decl_.bands[i].x, decl_.bands[i].y);
}

bool PageLayout::printDetail(int32_t band) {
    if (band < 1 || band > decl_.bandCount || decl_.bands[band - 1].kind != TES_BAND_DETAIL) return false;
    const TesReportBand& b = decl_.bands[band - 1];
    if (!started_) startPage();
    // A band taller than the whole area still prints, alone on its page.
    if (current_.details > 0 && int64_t{nextY_} + b.height > int64_t{decl_.detailY} + decl_.detailHeight) {
        // With an area from 2000 to 3000 and bands 400 high, the third band would run from 2800 to
        // 3200 and comes here. A band ending exactly at 3000 stays on the page.
        endPage();
        startPage();
    }
    place(band, decl_.detailX, nextY_);
    nextY_ += b.height;
    ++current_.details;
    return true;
}

bool PageLayout::endPage() {
    if (!started_) return false;
    for (int32_t i = 0; i < decl_.bandCount; ++i)
        if (decl_.bands[i].kind == TES_BAND_FOOTER) place(i + 1, decl_.bands[i].x, decl_.bands[i].y);
    // Only now does the page show up in finishedPages(), so the last page of a report needs its
    // own endPage call.
    finished_.push_back(std::move(current_));
    current_ = Page{};
    started_ = false;
    return true;
}

}  // namespace tsrun::report
