// The report service's C interface (tsrun_report.h): a report is its page
// layout plus the names of the page images rendered so far.
#include "tsrun_report.h"

#include "gui_host.h"
#include "report_images.h"
#include "report_layout.h"
#include "report_render.h"

#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

struct TesReport {
    explicit TesReport(const TesReportDecl& d) : decl(d), layout(decl) {}
    TesReportDecl decl;
    tsrun::report::PageLayout layout;
    std::vector<QString> names;  // one per finished page
    uint64_t serial = 0;
};

namespace {

std::atomic<uint64_t> nextSerial{1};

// Runs fn where fonts may be used: the GUI thread. Without a GUI
// application (plain tests) nothing is rendered and false is returned.
bool onGuiThread(const std::function<void()>& fn) {
    if (tsrun::GuiHost::instance()) {
        tsrun::GuiHost::call(fn);
        return true;
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    fn();
    return true;
}

QString pageName(const TesReport& r, size_t page) {
    QString base = QString::fromUtf8(r.decl.name ? r.decl.name : "REPORT").left(48);
    return QString("%1#%2:%3").arg(base).arg(r.serial).arg(page);
}

// Renders and names the pages the layout finished since the last call.
void takeFinishedPages(TesReport& r) {
    const auto& pages = r.layout.finishedPages();
    while (r.names.size() < pages.size()) {
        size_t index = r.names.size();
        QString name = pageName(r, index + 1);
        onGuiThread([&] { tsrun::StoreImage(name, tsrun::report::RenderPageImage(pages[index], r.layout)); });
        r.names.push_back(name);
    }
}

QString defaultPdfPath(const TesReport& r) {
    QString base = QString::fromUtf8(r.decl.name ? r.decl.name : "REPORT");
    base.replace('$', '-').replace('/', '-').replace('\\', '-');
    return QDir::current().filePath(base + ".pdf");
}

tsrun::GuiHost* host() { return tsrun::GuiHost::instance(); }

}  // namespace

extern "C" {

TesReport* Tes_OPENreport(const TesReportDecl* decl) {
    if (!decl || !tsrun::report::ValidDeclaration(*decl)) return nullptr;
    auto* r = new TesReport(*decl);
    r->serial = nextSerial++;
    return r;
}

int32_t Tes_PRINTdetail(TesReport* report, int32_t band) {
    if (!report || !report->layout.printDetail(band)) return TES_RPT_BADARG;
    takeFinishedPages(*report);
    return 0;
}

int32_t Tes_ENDPAGE(TesReport* report) {
    if (!report) return TES_RPT_BADARG;
    report->layout.endPage();
    takeFinishedPages(*report);
    return 0;
}

int32_t Tes_REPORTpages(const TesReport* report) {
    return report ? static_cast<int32_t>(report->names.size()) : 0;
}

int32_t Tes_REPORTpageName(const TesReport* report, int32_t page, char* buffer, uint32_t size) {
    if (!report || page < 1 || page > Tes_REPORTpages(report)) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    QByteArray name = report->names[static_cast<size_t>(page - 1)].toUtf8();
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(size - 1, static_cast<size_t>(name.size()));
        std::memcpy(buffer, name.constData(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(name.size());
}

int32_t Tes_REPORTtoPDF(TesReport* report, const char* path) {
    if (!report || !path || !*path) return TES_RPT_BADARG;
    if (report->layout.finishedPages().empty()) return TES_RPT_NOPAGE;
    bool ok = false;
    bool ran = onGuiThread([&] {
        ok = tsrun::report::WritePdf(QString::fromUtf8(path), report->layout.finishedPages(), report->layout);
    });
    return ran && ok ? 0 : TES_RPT_PRINTFAILED;
}

int32_t Tes_REPORTprint(TesReport* report) {
    if (!report) return TES_RPT_BADARG;
    if (report->layout.finishedPages().empty()) return TES_RPT_NOPAGE;
    const char* pdf = std::getenv("TSRUN_PRINT_PDF");
    if (pdf && *pdf) return Tes_REPORTtoPDF(report, pdf);
    bool ok = false;
    bool ran = onGuiThread([&] {
        QPrinter* printer = host() ? host()->printer() : nullptr;
        std::unique_ptr<QPrinter> own;
        if (!printer) {
            own = std::make_unique<QPrinter>();
            printer = own.get();
        }
        bool toFile = printer->outputFormat() == QPrinter::PdfFormat || QPrinterInfo::availablePrinters().isEmpty();
        if (toFile) {
            QString path = printer->outputFileName().isEmpty() ? defaultPdfPath(*report) : printer->outputFileName();
            ok = tsrun::report::WritePdf(path, report->layout.finishedPages(), report->layout);
            return;
        }
        printer->setFullPage(true);
        printer->setDocName(QString::fromUtf8(report->decl.name ? report->decl.name : "REPORT"));
        ok = tsrun::report::PaintPages(*printer, report->layout.finishedPages(), report->layout);
    });
    return ran && ok ? 0 : TES_RPT_PRINTFAILED;
}

void Tes_CLOSEreport(TesReport* report) {
    if (!report) return;
    for (const QString& name : report->names) tsrun::DropStoredImage(name);
    delete report;
}

}  // extern "C"
