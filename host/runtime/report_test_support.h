// Test support for the report tests of both layers: a report declaration
// with a header, two detail bands and a footer, and the ways to spoil one.
#ifndef TSRUN_REPORT_TEST_SUPPORT_H
#define TSRUN_REPORT_TEST_SUPPORT_H

#include "tsrun_report.h"

#include <cstring>

namespace tsrun::report::test {

struct Fixture {
    char value[10];
    TesReportItem headerItems[1]{};
    TesReportItem detailItems[2]{};
    TesReportItem footerItems[1]{};
    TesReportBand bands[4]{};
    TesReportDecl decl{};

    // Detail area 1000 high at y 2000; detail band 400 high (two fit, the
    // third breaks); band 4 is a detail taller than the whole area.
    Fixture() {
        std::memcpy(value, "first     ", 10);
        headerItems[0].text = "Title";
        headerItems[0].width = 500;
        headerItems[0].height = 100;
        headerItems[0].align = TES_ALIGN_CENTER;
        detailItems[0].x = 10;
        detailItems[0].y = 20;
        detailItems[0].text = "Label:";
        detailItems[1].x = 300;
        detailItems[1].y = 20;
        detailItems[1].variable = value;
        detailItems[1].variableLength = sizeof value;
        detailItems[1].fontFace = "Arial";
        detailItems[1].fontPoints = 14;
        footerItems[0].text = "Footer";
        bands[0] = {TES_BAND_HEADER, 100, 200, 500, 100, headerItems, 1};
        bands[1] = {TES_BAND_DETAIL, 0, 0, 0, 400, detailItems, 2};
        bands[2] = {TES_BAND_FOOTER, 100, 9000, 500, 100, footerItems, 1};
        bands[3] = {TES_BAND_DETAIL, 0, 0, 0, 1500, detailItems, 1};
        decl.name = "TEST$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        decl.detailY = 2000;
        decl.detailWidth = 6000;
        decl.detailHeight = 1000;
        decl.fontFace = "Times New Roman";
        decl.fontPoints = 10;
        decl.bands = bands;
        decl.bandCount = 4;
    }
};

struct SpoiledDeclaration {
    const char* what;
    void (*spoil)(TesReportDecl&);
};

// Declarations no report may be opened from.
inline const SpoiledDeclaration kSpoiledDeclarations[] = {
    {"no units", [](TesReportDecl& d) { d.unitsPerInch = 0; }},
    {"area below the page", [](TesReportDecl& d) { d.detailHeight = 20000; }},
    {"empty area", [](TesReportDecl& d) { d.detailWidth = 0; }},
    {"bands counted but missing", [](TesReportDecl& d) { d.bands = nullptr; }},
};

}  // namespace tsrun::report::test

#endif
