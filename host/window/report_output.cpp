// The folder and file of reports printed to a file (see report_output.h).
#include "report_output.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>

#include <mutex>

namespace tsrun::report {
namespace {

// Guards the three variables below. It is not recursive: code that holds it must not call
// PdfFolder or FreshPdfPath, which lock it themselves.
std::mutex mutex;
QString chosenFolder;                   // set by the program or the set-up
QString proposedFile;                   // what the set-up was last given
TesPdfFolderChosen watcher = nullptr;

QString defaultFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists, so the home folder is used only when
    // there is no documents location or it cannot be made.
    if (!documents.isEmpty() && QDir().mkpath(documents)) return documents;
    return QDir::homePath();
}

}  // namespace

QString PdfFolder() {
    QString folder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        folder = chosenFolder;
    }
    // The folder is checked on every call and outside the lock. If it has vanished, the default is
    // returned but the setting is kept, so it counts again once the folder is back.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return QDir::cleanPath(folder);
    return QDir::cleanPath(defaultFolder());
}

void SetPdfFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(mutex);
    chosenFolder = folder;
}

void WatchPdfFolder(TesPdfFolderChosen callback) {
    std::lock_guard<std::mutex> lock(mutex);
    watcher = callback;
}

QString PdfFileName(const QString& documentName) {
    QString base = documentName.trimmed();
    // Separators are replaced before leading dots are removed: "../a/b" becomes "..-a-b" and then
    // "-a-b".
    for (QChar c : {QChar('/'), QChar('\\'), QChar(':'), QChar('$')}) base.replace(c, '-');
    while (base.startsWith('.')) base.remove(0, 1);  // no hidden file, no ".."
    if (base.isEmpty()) base = "report";
    return base + ".pdf";
}

QString FreshPdfPath(const QString& documentName) {
    const QDir folder(PdfFolder());
    const QString name = PdfFileName(documentName);
    QString path = folder.filePath(name);
    // Cuts the four characters of ".pdf" so that the number goes before the extension.
    const QString stem = name.chopped(4);
    for (int n = 2; QFileInfo::exists(path) && n < 10000; ++n)
        path = folder.filePath(QString("%1 (%2).pdf").arg(stem).arg(n));
    return path;
}

void ProposeOutputFile(QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat) return;
    std::lock_guard<std::mutex> lock(mutex);
    const QString current = printer.outputFileName();
    if (!current.isEmpty() && current != proposedFile) return;  // the user's own file stays
    // Repeats the choice made in PdfFolder, because calling it here would lock the mutex a second
    // time.
    QString folder = chosenFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = defaultFolder();
    proposedFile = QDir(folder).filePath(PdfFileName(printer.docName()));
    printer.setOutputFileName(proposedFile);
}

void TakeChosenOutputFile(const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    const QString folder = QFileInfo(printer.outputFileName()).absolutePath();
    TesPdfFolderChosen tell = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        chosenFolder = folder;
        tell = watcher;
    }
    // Called after the lock is released, so the callback may itself set or read the folder. The
    // text it gets lives only until it returns.
    if (tell) tell(folder.toUtf8().constData());
}

QString OutputFileFor(const QPrinter& printer, const QString& documentName) {
    QString file = printer.outputFileName();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!file.isEmpty() && file != proposedFile) return file;
    }
    // An untouched proposal ends up here, so each document gets its own name. The lock is already
    // released, as FreshPdfPath needs it.
    return FreshPdfPath(documentName);
}

}  // namespace tsrun::report
