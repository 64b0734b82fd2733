// The page logic of a report, without widgets or painting: which band goes
// on which page, where each text stands and what it says. The report
// service (report_api.cpp) renders the pages this produces.
#ifndef TSRUN_REPORT_LAYOUT_H
#define TSRUN_REPORT_LAYOUT_H

#include "tsrun_report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tsrun::report {

struct FontChoice {
    std::string face;
    int32_t points = 10;
    uint32_t style = 0;  // TES_FONT_*
};

// One text on a page, in report units from the page's top-left corner.
// width/height <= 0: natural size at (x, y).
struct PlacedText {
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::string text;  // Windows-1252
    FontChoice font;
    int32_t align = TES_ALIGN_LEFT;
    int32_t band = 0;  // 1-based band number it came from
};

struct Page {
    std::vector<PlacedText> texts;
    int32_t details = 0;  // detail bands on the page
};

// The text an item shows now: its fixed text, or its variable through its
// picture (trailing blanks removed when it has none).
std::string ItemText(const TesReportItem& item);

// True when decl can be laid out: positive units and page size (after
// defaults), a detail area inside the page, bands with known kinds and
// items given where counted.
bool ValidDeclaration(const TesReportDecl& decl);

class PageLayout {
public:
    explicit PageLayout(const TesReportDecl& decl);  // decl must be valid

    // Lays detail band number band (1-based) under the previous one; starts
    // a new page first when it does not fit. False for a band that is no
    // detail band.
    bool printDetail(int32_t band);
    // Finishes the current page; false when none was started.
    bool endPage();

    const std::vector<Page>& finishedPages() const { return finished_; }
    bool pageStarted() const { return started_; }
    // Where the next detail would start on the current page (units).
    int32_t nextDetailY() const { return nextY_; }
    int32_t pageWidth() const { return pageWidth_; }
    int32_t pageHeight() const { return pageHeight_; }
    int32_t unitsPerInch() const { return decl_.unitsPerInch; }

private:
    void startPage();
    void place(int32_t bandNumber, int32_t x, int32_t y);

    const TesReportDecl& decl_;
    int32_t pageWidth_;
    int32_t pageHeight_;
    std::vector<Page> finished_;
    Page current_;
    bool started_ = false;
    int32_t nextY_ = 0;
};

}  // namespace tsrun::report

#endif
