// File choosers, opening documents and closing the other windows, for
// procedure threads (see tsrun_desktop.h).
#include "tsrun_desktop.h"
#include "tsrun_window.h"

#include "gui_host.h"
#include "window_object.h"
#include "window_text.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <future>
#include <memory>

using namespace tsrun;

namespace {

// Lets a procedure thread ask the user for a path, open a file through the desktop, and ask the
// windows of other procedures to close. Widgets are reached through GuiHost::call; the asking
// thread then waits on a future with the runtime lock released, while signals of the dialog fulfil
// the promise held here. The shared pointer keeps this object alive for both sides, whichever lets
// go first. A promise can be set just once, so the first path given counts and later ones are
// dropped.
struct Chosen {
    std::promise<QString> promise;
    bool given = false;
    void give(const QString& path) {
        if (given) return;
        given = true;
        promise.set_value(path);
    }
};

QFileDialog* makeDialog(int kind, const QString& title, const QString& start, const QString& filter,
                        QWidget* parent, const std::shared_ptr<Chosen>& chosen) {
    auto* d = new QFileDialog(parent, title);
    d->setObjectName("TES$FILEDIALOG");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setWindowModality(Qt::NonModal);
    switch (kind) {
    case TES_FILE_SAVE:
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        break;
    case TES_FILE_FOLDER:
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
        break;
    default:
        d->setFileMode(QFileDialog::ExistingFile);
        break;
    }
    if (!filter.isEmpty()) d->setNameFilters(filter.split(";;"));
    // A start that is no folder is split: "/data/a.txt" opens "/data" with "a.txt" filled in,
    // while a folder chooser takes "/data" alone.
    QFileInfo info(start.isEmpty() ? QDir::currentPath() : start);
    if (info.isDir()) {
        d->setDirectory(info.absoluteFilePath());
    } else {
        d->setDirectory(info.absolutePath());
        if (kind != TES_FILE_FOLDER) d->selectFile(info.fileName());
    }
    // An accepted dialog emits fileSelected before finished, so the path gets in first and the
    // empty string is dropped. After a cancel just finished comes, and its empty string releases
    // the waiting thread; without it the future would stay open.
    QObject::connect(d, &QFileDialog::fileSelected, d, [chosen](const QString& p) { chosen->give(p); });
    QObject::connect(d, &QFileDialog::finished, d, [chosen](int) { chosen->give(QString()); });
    return d;
}

}  // namespace

extern "C" int32_t Tes_FileDialog(int32_t kind, const char* title, const char* start, const char* filter,
                                  char* result, uint32_t size) {
    if (result && size > 0) result[0] = '\0';
    GuiHost* h = GuiHost::instance();
    // The GUI thread is refused because waiting here would stop the very loop that has to run the
    // dialog.
    if (!h || GuiHost::onGuiThread() || !result || size == 0) return 0;
    auto chosen = std::make_shared<Chosen>();
    std::future<QString> answer = chosen->promise.get_future();
    QString t = fromAnsi(title), f = fromAnsi(filter);
    QString s = start ? QFile::decodeName(start) : QString();
    TesWindow window = Tes_ActiveWindow();
    GuiHost::call([&] {
        h->setWindowUsable(window, false);
        makeDialog(kind, t, s, f, h->dialogParent(), chosen)->show();
    });
    QString path;
    {
        RuntimeUnlocked unlocked;
        path = answer.get();
    }
    // Done before the path is looked at, so a cancelled choice also gives the window back.
    GuiHost::call([&] { h->setWindowUsable(window, true); });
    if (path.isEmpty()) return 0;
    QByteArray bytes = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The size must hold the terminator too: a path of 10 bytes needs a buffer of 11. A longer one
    // gives 0 and leaves result empty, not cut short.
    if (static_cast<uint32_t>(bytes.size()) >= size) return 0;
    std::memcpy(result, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return 1;
}

extern "C" int32_t Tes_OpenDocument(const char* path) {
    if (!path || !*path) return 2;
    QString p = QFile::decodeName(path);
    if (!QFileInfo(p).isFile()) return 2;
    bool opened = false;
    QUrl url = QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    if (GuiHost::instance())
        GuiHost::call([&] { opened = QDesktopServices::openUrl(url); });
    return opened ? 0 : 1;
}

// Returns how many windows are still open when the wait is over. A wait of 12 allows three sleeps
// (waited 0, 5 and 10), and a wait of 0 just counts once.
extern "C" int32_t Tes_CloseOtherWindows(int32_t waitHundredths) {
    GuiHost* h = GuiHost::instance();
    if (!h) return 0;
    std::shared_ptr<ProcedureContext> self = currentContext();
    auto others = [&] {
        int count = 0;
        GuiHost::call([&] {
            for (WindowRecord* r : h->windows()) {
                if (r->kind() == TES_WK_FRAME || windowOwner(r->id()) == self) continue;
                ++count;
            }
        });
        return count;
    };
    GuiHost::call([&] {
        for (WindowRecord* r : h->windows())
            if (r->kind() != TES_WK_FRAME && windowOwner(r->id()) != self) r->post(TES_EV_CLOSEWINDOW, 0);
    });
    int left = others();
    for (int waited = 0; left > 0 && waited < waitHundredths; waited += 5) {
        Tes_Sleep(5);
        left = others();
    }
    return left;
}
