// Painting laid-out report pages (see report_render.h). Positions are
// converted from report units to device dots without scaling the painter,
// so that point sizes keep their meaning on every device.
#include "report_render.h"

#include "window_text.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace tsrun::report {
namespace {

// Faces of the classic desktop that fontconfig would otherwise replace by
// the default sans font: serif ones get a metric-near serif.
QString standIn(const QString& face) {
    // The swap goes by the name alone, in any letter case, without asking which fonts are
    // installed. Other faces pass through unchanged.
    if (face.compare("Book Antiqua", Qt::CaseInsensitive) == 0) return "Liberation Serif";
    if (face.compare("Times New Roman", Qt::CaseInsensitive) == 0) return "Liberation Serif";
    if (face.compare("Courier New", Qt::CaseInsensitive) == 0) return "Liberation Mono";
    if (face.compare("Arial", Qt::CaseInsensitive) == 0) return "Liberation Sans";
    return face;
}

QPageSize pageSizeOf(const PageLayout& layout) {
    // A page of 8500 by 11000 units at 1000 per inch becomes 8.5 by 11 inches. ExactMatch keeps Qt
    // from turning a nearly standard size into the standard one.
    return QPageSize(QSizeF(double(layout.pageWidth()) / layout.unitsPerInch(),
                            double(layout.pageHeight()) / layout.unitsPerInch()),
                     QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

}  // namespace

QFont ReportFont(const FontChoice& choice) {
    QFont f;
    if (!choice.face.empty()) f.setFamily(standIn(QString::fromStdString(choice.face)));
    // Qt does not accept point sizes of 0 or less, so a font without a size gets 10 points.
    f.setPointSize(choice.points > 0 ? choice.points : 10);
    f.setBold(choice.style & TES_FONT_BOLD);
    f.setItalic(choice.style & TES_FONT_ITALIC);
    f.setUnderline(choice.style & TES_FONT_UNDERLINE);
    return f;
}

void PaintPage(QPainter& painter, const Page& page, int32_t unitsPerInch, double dotsPerInch) {
    // Dots per report unit: at 96 dots and 1000 units per inch this is 0.096, so x = 1000 lands on
    // dot 96.
    const double k = dotsPerInch / unitsPerInch;
    painter.setPen(Qt::black);
    for (const PlacedText& t : page.texts) {
        if (t.text.empty()) continue;
        // Tying the font to the device makes its point size follow that device's resolution, which
        // need not be the screen's.
        QFont font(ReportFont(t.font), painter.device());
        painter.setFont(font);
        QString text = fromAnsi(t.text.c_str(), static_cast<qsizetype>(t.text.size()));
        if (t.width <= 0 || t.height <= 0) {
            // Without a box the text is drawn from a point, which Qt takes as the baseline. Adding
            // the ascent makes t.y the top of the line, as it is for boxed items.
            QFontMetricsF fm(font, painter.device());
            painter.drawText(QPointF(t.x * k, t.y * k + fm.ascent()), text);
            continue;
        }
        // An alignment other than centre or right falls back to left. Boxed text is also centred
        // vertically.
        int h = t.align == TES_ALIGN_CENTER ? Qt::AlignHCenter : t.align == TES_ALIGN_RIGHT ? Qt::AlignRight
                                                                                           : Qt::AlignLeft;
        painter.drawText(QRectF(t.x * k, t.y * k, t.width * k, t.height * k), h | Qt::AlignVCenter, text);
    }
}

QImage RenderPageImage(const Page& page, const PageLayout& layout) {
    const double scale = double(kImageDotsPerInch) / layout.unitsPerInch();
    QImage image(qRound(layout.pageWidth() * scale), qRound(layout.pageHeight() * scale), QImage::Format_RGB32);
    // 96 / 0.0254 gives 3780 dots per metre. This has to be set before painting, because the fonts
    // take their size from the image's resolution.
    const int dotsPerMeter = qRound(kImageDotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined pixels, so the paper must be filled first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintPage(painter, page, layout.unitsPerInch(), kImageDotsPerInch);
    return image;
}

bool PaintPages(QPagedPaintDevice& device, const std::vector<Page>& pages, const PageLayout& layout) {
    device.setPageSize(pageSizeOf(layout));
    // With no margins, positions count from the corner of the paper, as the layout does. Size and
    // margins are set before the painter begins so that they hold for the first page too.
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    for (size_t i = 0; i < pages.size(); ++i) {
        // Beginning to paint already opens the first page, so only later ones ask for a new page.
        if (i > 0 && !device.newPage()) return false;
        PaintPage(painter, pages[i], layout.unitsPerInch(), dpi);
    }
    return painter.end();
}

bool WritePdf(const QString& path, const std::vector<Page>& pages, const PageLayout& layout) {
    QPdfWriter writer(path);
    // Set before PaintPages reads the resolution: one inch, or 1000 units at 1000 per inch, then
    // covers 600 dots.
    writer.setResolution(600);
    writer.setCreator("tsrun");
    return PaintPages(writer, pages, layout);
}

}  // namespace tsrun::report
