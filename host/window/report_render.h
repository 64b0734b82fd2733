// Painting a report's laid-out pages: onto page images for the preview,
// onto a printer, or into a PDF file. GUI thread only (fonts).
#ifndef TSRUN_REPORT_RENDER_H
#define TSRUN_REPORT_RENDER_H

#include "report_layout.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace tsrun::report {

constexpr int kImageDotsPerInch = 96;

// The face a report names, or its stand-in when this machine lacks it.
QFont ReportFont(const FontChoice& choice);
// Paints a page on a device of dotsPerInch; unitsPerInch converts positions.
void PaintPage(QPainter& painter, const Page& page, int32_t unitsPerInch, double dotsPerInch);
QImage RenderPageImage(const Page& page, const PageLayout& layout);
// Paints every page on a paged device (printer, PDF writer) already set to
// the layout's page size; false when painting could not start.
bool PaintPages(QPagedPaintDevice& device, const std::vector<Page>& pages, const PageLayout& layout);
bool WritePdf(const QString& path, const std::vector<Page>& pages, const PageLayout& layout);

}  // namespace tsrun::report

#endif
