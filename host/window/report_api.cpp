// The report service's C interface (tsrun_report.h): a report is its page
// layout plus the names of the page images rendered so far.
#include "tsrun_report.h"

#include "gui_host.h"
#include "report_images.h"
#include "report_layout.h"
#include "report_output.h"
#include "report_render.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

// Keeps a report as its page layout plus one stored image name per finished page, and offers it to
// callers as plain C functions. Printing a band or ending a page may finish pages;
// takeFinishedPages then has them rendered on the GUI thread and adds their names. PDF and printer
// output does not use those images but works from the layout's finished pages. decl must stay
// declared before layout, which is built from it. Closing a report also drops its images from the
// store.
struct TesReport {
    explicit TesReport(const TesReportDecl& d) : decl(d), layout(decl) {}
    TesReportDecl decl;
    tsrun::report::PageLayout layout;
    std::vector<QString> names;  // one per finished page
    uint64_t serial = 0;
    QString printedFile;         // the PDF file the last print wrote

};

namespace {

// Counts through the whole process, so two open reports of the same name still get different page
// names. It is atomic because reports may be opened on several threads.
std::atomic<uint64_t> nextSerial{1};

// Runs fn where fonts may be used: the GUI thread. Without a GUI
// application (plain tests) nothing is rendered and false is returned.
bool onGuiThread(const std::function<void()>& fn) {
    if (tsrun::GuiHost::instance()) {
        tsrun::GuiHost::call(fn);
        return true;
    }
    // Without a host, fn runs only if the caller is already on the application's thread; it is not
    // moved there from another one.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    fn();
    return true;
}

// A report SALES with serial 3 names its second page "SALES#3:2". Only the base is cut, to 48
// characters, so the serial and page always remain.
QString pageName(const TesReport& r, size_t page) {
    QString base = QString::fromUtf8(r.decl.name ? r.decl.name : "REPORT").left(48);
    return QString("%1#%2:%3").arg(base).arg(r.serial).arg(page);
}

// Renders and names the pages the layout finished since the last call.
void takeFinishedPages(TesReport& r) {
    const auto& pages = r.layout.finishedPages();
    // The number of names is also the index of the first page not yet taken: with 2 names and 4
    // pages, indexes 2 and 3 follow, named as pages 3 and 4.
    while (r.names.size() < pages.size()) {
        size_t index = r.names.size();
        QString name = pageName(r, index + 1);
        onGuiThread([&] { tsrun::StoreImage(name, tsrun::report::RenderPageImage(pages[index], r.layout)); });
        // The name is added even if nothing could be rendered; the loop needs this to end, and the
        // page count stays right.
        r.names.push_back(name);
    }
}

QString documentName(const TesReport& r) {
    const char* name = r.decl.documentName && *r.decl.documentName ? r.decl.documentName : r.decl.name;
    return QString::fromUtf8(name ? name : "REPORT");
}

// Returns the full length in UTF-8 bytes, not the length copied, so a result of size or more means
// the text was cut. For 12 bytes and a size of 8, 7 bytes and a zero are written and 12 is
// returned. A null buffer just asks for the length.
int32_t copyOut(const QString& text, char* buffer, uint32_t size) {
    QByteArray bytes = text.toUtf8();
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(size - 1, static_cast<size_t>(bytes.size()));
        std::memcpy(buffer, bytes.constData(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(bytes.size());
}

tsrun::GuiHost* host() { return tsrun::GuiHost::instance(); }

}  // namespace

extern "C" {

TesReport* Tes_OPENreport(const TesReportDecl* decl) {
    if (!decl || !tsrun::report::ValidDeclaration(*decl)) return nullptr;
    // Only the struct is copied. Its name texts are read again later, so they must live as long as
    // the report.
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
    // A page outside 1 to the page count gives an empty text and 0.
    if (!report || page < 1 || page > Tes_REPORTpages(report)) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return copyOut(report->names[static_cast<size_t>(page - 1)], buffer, size);
}

int32_t Tes_REPORTtoPDF(TesReport* report, const char* path) {
    if (!report || !path || !*path) return TES_RPT_BADARG;
    // Only finished pages are written; one still being filled does not count.
    if (report->layout.finishedPages().empty()) return TES_RPT_NOPAGE;
    bool ok = false;
    bool ran = onGuiThread([&] {
        ok = tsrun::report::WritePdf(QString::fromUtf8(path), report->layout.finishedPages(), report->layout);
    });
    return ran && ok ? 0 : TES_RPT_PRINTFAILED;
}

int32_t Tes_REPORTprint(TesReport* report) {
    if (!report) return TES_RPT_BADARG;
    // Cleared first, so that a failed print does not leave the file of an earlier one behind.
    report->printedFile.clear();
    if (report->layout.finishedPages().empty()) return TES_RPT_NOPAGE;
    const char* pdf = std::getenv("TSRUN_PRINT_PDF");
    // A path in this variable sends the print to that PDF file and bypasses the printer.
    if (pdf && *pdf) {
        int32_t rc = Tes_REPORTtoPDF(report, pdf);
        if (rc == 0) report->printedFile = QFileInfo(QString::fromUtf8(pdf)).absoluteFilePath();
        return rc;
    }
    bool ok = false;
    QString file;
    bool ran = onGuiThread([&] {
        QPrinter* printer = host() ? host()->printer() : nullptr;
        std::unique_ptr<QPrinter> own;
        if (!printer) {
            // Held outside the if, so the printer lives until the pages are painted.
            own = std::make_unique<QPrinter>();
            printer = own.get();
        }
        printer->setDocName(documentName(*report));
        // A PDF is written when the printer is set to that format or when the system has no
        // printer at all.
        bool toFile = printer->outputFormat() == QPrinter::PdfFormat || QPrinterInfo::availablePrinters().isEmpty();
        if (toFile) {
            file = tsrun::report::OutputFileFor(*printer, documentName(*report));
            ok = tsrun::report::WritePdf(file, report->layout.finishedPages(), report->layout);
            return;
        }
        // Puts the origin at the paper's edge instead of the printable area's.
        printer->setFullPage(true);
        ok = tsrun::report::PaintPages(*printer, report->layout.finishedPages(), report->layout);
    });
    if (!ran || !ok) return TES_RPT_PRINTFAILED;
    // Stays empty when the pages went to a real printer.
    report->printedFile = file;
    return 0;
}

int32_t Tes_REPORTprintedFile(const TesReport* report, char* buffer, uint32_t size) {
    return copyOut(report ? report->printedFile : QString(), buffer, size);
}

void Tes_REPORTsetPdfFolder(const char* folder) {
    tsrun::report::SetPdfFolder(QString::fromUtf8(folder ? folder : ""));
}

int32_t Tes_REPORTpdfFolder(char* buffer, uint32_t size) {
    return copyOut(tsrun::report::PdfFolder(), buffer, size);
}

void Tes_REPORTwatchPdfFolder(TesPdfFolderChosen callback) { tsrun::report::WatchPdfFolder(callback); }

void Tes_CLOSEreport(TesReport* report) {
    if (!report) return;
    // The images live in a store outside the report, and its names are the way to find them, so
    // they are dropped before the report is deleted.
    for (const QString& name : report->names) tsrun::DropStoredImage(name);
    delete report;
}

}  // extern "C"
