// The GUI host: the application object, the hand-over of calls from
// procedure threads, the window table and the program's end.
#include "gui_host.h"

#include "help_window.h"
#include "report_output.h"
#include "window_object.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace tsrun {
namespace {

// Keeps the table of open windows and runs work for procedure threads on the GUI thread. ensure
// publishes the one host through this atomic pointer, which call and post read from other threads;
// call waits for its function, post does not. openWindow and closeWindow change the table and pass
// usability and focus between a thread's windows. At the program's end setMainEnded asks the
// remaining windows to close, and checkProgramEnd repeats until the procedures have ended or the
// deadline has passed.
std::atomic<GuiHost*> theHost{nullptr};

// Arguments for an application created without any (tests, tools).
int defaultArgc = 1;
char defaultName[] = "tsrun";
char* defaultArgv[] = {defaultName, nullptr};

// Posted, so that an ending procedure does not wait for the GUI thread. Before setMainEnded has
// run, the check returns at once.
void procedureEnded() {
    GuiHost::post([] {
        if (GuiHost* h = GuiHost::instance()) h->checkProgramEnd();
    });
}

}  // namespace

GuiHost::GuiHost(QObject* parent) : QObject(parent) {}

GuiHost* GuiHost::instance() { return theHost.load(); }

GuiHost* GuiHost::ensure(int argc, char** argv) {
    if (GuiHost* h = theHost.load()) return h;
    if (!QApplication::instance()) {
        // QApplication keeps a reference to argc for its whole life, so the count must outlast
        // this call; a parameter or local would not.
        static int keptArgc;
        keptArgc = argc > 0 ? argc : defaultArgc;
        new QApplication(keptArgc, argc > 0 ? argv : defaultArgv);
    }
    // The application is the parent, so it deletes the host with itself.
    auto* host = new GuiHost(QApplication::instance());
    theHost.store(host);
    setProcedureEndListener(procedureEnded);
    setLeftWindowCloser(Tes_CLOSEwindow);
    return host;
}

bool GuiHost::onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Without a host fn is not run, so a caller's results keep the values they started with. On the
// GUI thread fn runs directly, because a blocking queued call to the caller's own thread would
// deadlock.
void GuiHost::call(const std::function<void()>& fn) {
    GuiHost* h = instance();
    if (!h) return;
    if (onGuiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(h, fn, Qt::BlockingQueuedConnection);
}

void GuiHost::post(std::function<void()> fn) {
    GuiHost* h = instance();
    if (!h) return;
    // fn runs after this has returned, so it must not hold references to the caller's locals.
    QMetaObject::invokeMethod(h, std::move(fn), Qt::QueuedConnection);
}

TesWindow GuiHost::openWindow(const TesWindowDecl& decl, const std::shared_ptr<ProcedureContext>& owner,
                              TesWindow previous) {
    TesWindow id = nextId_++;
    registerWindow(id, owner);
    // A child called from a dialog (a lookup from a form) serves that
    // dialog: it opens above it, not in the frame behind it.
    QWidget* over = nullptr;
    if (WindowRecord* p = window(previous);
        decl.kind == TES_WK_CHILD && p && p->kind() != TES_WK_FRAME && !p->subWindow())
        over = p->topWidget();
    auto record = std::make_unique<WindowRecord>(this, id, decl, owner, over);
    WindowRecord* r = record.get();
    windows_[id] = std::move(record);
    // A window opened over another is modal to it; disabling that one would
    // disable this one with it (a disabled window's children are disabled).
    if (previous && !over) setWindowUsable(previous, false);
    r->show();
    return id;
}

void GuiHost::closeWindow(TesWindow id, TesWindow previous) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    // The record leaves the table before its widgets are destroyed, so a lookup made meanwhile
    // does not find a window that is going away.
    std::unique_ptr<WindowRecord> record = std::move(it->second);
    windows_.erase(it);
    unregisterWindow(id);
    if (record->kind() == TES_WK_FRAME) {
        // Children are recognised by sharing the frame's MDI area, so windows opened above a
        // dialog do not hold the frame back.
        bool childrenOpen = false;
        for (const auto& [other, r] : windows_)
            childrenOpen = childrenOpen || (r->subWindow() && r->subWindow()->mdiArea() == record->mdiArea());
        if (childrenOpen) {
            if (record->topWidget()) record->topWidget()->hide();
            closingFrame_ = std::move(record);
            return;
        }
        record->destroy();
        return;
    }
    record->destroy();
    record.reset();
    // With a frame kept for children 2 and 3, closing 2 finds 3 still on its area and changes
    // nothing; closing 3 finds none and frees the frame. The closed window's own record is
    // released first, while the area still exists.
    if (closingFrame_) {
        bool childrenOpen = false;
        for (const auto& [other, r] : windows_)
            childrenOpen = childrenOpen || (r->subWindow() && r->subWindow()->mdiArea() == closingFrame_->mdiArea());
        if (!childrenOpen) closingFrame_.reset();
    }
    if (WindowRecord* prev = window(previous)) {
        setWindowUsable(previous, true);
        // Must come before the activation below: onSubWindowActivated asks consumeActivation
        // whether to post TES_EV_GAINFOCUS, and this block posts that event itself.
        prev->suppressActivation();
        if (QMdiSubWindow* sub = prev->subWindow(); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        else if (prev->topWidget())
            prev->topWidget()->activateWindow();
        prev->post(TES_EV_GAINFOCUS, 0);
    }
}

WindowRecord* GuiHost::window(TesWindow id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

// The pointers still belong to the table and become invalid when closeWindow removes their window.
// They come in order of id, which is the order of opening.
std::vector<WindowRecord*> GuiHost::windows() const {
    std::vector<WindowRecord*> out;
    for (const auto& [id, r] : windows_) out.push_back(r.get());
    return out;
}

// A frame kept in closingFrame_ is no longer in the table, so it is not found here.
WindowRecord* GuiHost::frame() const {
    for (const auto& [id, r] : windows_)
        if (r->kind() == TES_WK_FRAME) return r.get();
    return nullptr;
}

QMdiArea* GuiHost::mdiArea() const {
    WindowRecord* f = frame();
    return f ? f->mdiArea() : nullptr;
}

QWidget* GuiHost::dialogParent() const {
    WindowRecord* f = frame();
    return f ? f->topWidget() : nullptr;
}

void GuiHost::setWindowUsable(TesWindow id, bool usable) {
    if (WindowRecord* r = window(id)) r->setUsable(usable);
}

void GuiHost::showTip(const QString& tip) {
    if (WindowRecord* f = frame())
        if (QMainWindow* m = f->mainWindow()) m->statusBar()->showMessage(tip);
}

void GuiHost::onSubWindowActivated(QMdiSubWindow* sub) {
    if (!sub) return;
    for (const auto& [id, r] : windows_)
        if (r->subWindow() == sub) {
            if (r->consumeActivation()) r->post(TES_EV_GAINFOCUS, 0);
            return;
        }
}

void GuiHost::frameCloseRequested() {
    // Children first, so that each child procedure runs its own ending
    // (saving its geometry, closing its tables) while the frame is closing.
    for (const auto& [id, r] : windows_)
        if (r->kind() != TES_WK_FRAME) r->post(TES_EV_CLOSEWINDOW, 0);
    if (WindowRecord* f = frame()) f->post(TES_EV_CLOSEWINDOW, 0);
}

// Fills rows from the bottom left. In a viewport 500 wide and 400 high, icons of 200 by 30 go to
// (0, 370) and (200, 370); the third would reach 600 and starts a new row at (0, 340). The test
// for x > 0 lets an icon wider than the viewport stay in its row instead of leaving an empty one
// below it.
void GuiHost::arrangeIcons() {
    QMdiArea* area = mdiArea();
    if (!area) return;
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isMinimized()) continue;
        QSize size = s->size();
        if (x > 0 && x + size.width() > area->viewport()->width()) {
            x = 0;
            bottom -= size.height();
        }
        s->move(x, bottom - size.height());
        x += size.width();
    }
}

// Each child one title bar lower and to the right of the one before, in
// the order they were opened, keeping its own size (the toolkit's cascade
// shrinks them to what fits).
void GuiHost::cascade() {
    QMdiArea* area = mdiArea();
    if (!area) return;
    int step = 0;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isMinimized() || !s->isVisible()) continue;
        if (s->isMaximized()) s->showNormal();
        // The difference between window and content height stands for the title bar: 230 against
        // 200 gives offsets of 0, 30 and 60. A maximized window is restored first, so that it is
        // measured and moved at its normal size.
        const int offset = step * (s->height() - s->widget()->height());
        s->move(offset, offset);
        s->raise();
        ++step;
    }
}

// Created on first use and then shared with the print set-up in runStandard, so choices made there
// hold for later printing.
QPrinter* GuiHost::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

void GuiHost::runStandard(int action, WindowRecord* from) {
    QWidget* focus = QApplication::focusWidget();
    switch (action) {
    case TES_STD_PRINTSETUP: {
        if (!printer_) printer_ = std::make_unique<QPrinter>();
        report::ProposeOutputFile(*printer_);
        auto* dialog = new QPrintDialog(printer_.get(), dialogParent());
        dialog->setObjectName("TES$PRINTSETUP");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is opened without waiting, so it outlives this call and deletes itself on
        // closing. The printer stays with the host, which is why the handler can keep a plain
        // pointer to it.
        QPrinter* printer = printer_.get();
        connect(dialog, &QDialog::accepted, this, [printer] { report::TakeChosenOutputFile(*printer); });
        dialog->open();
        break;
    }
    case TES_STD_CUT:
    case TES_STD_COPY:
    case TES_STD_PASTE:
        // The three editors have no common base class that offers these actions, so each is tried
        // in turn. Any other focused widget, or none, leaves the action without effect.
        if (auto* e = qobject_cast<QLineEdit*>(focus)) {
            if (action == TES_STD_CUT) e->cut();
            if (action == TES_STD_COPY) e->copy();
            if (action == TES_STD_PASTE) e->paste();
        } else if (auto* t = qobject_cast<QTextEdit*>(focus)) {
            if (action == TES_STD_CUT) t->cut();
            if (action == TES_STD_COPY) t->copy();
            if (action == TES_STD_PASTE) t->paste();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(focus)) {
            if (action == TES_STD_CUT) p->cut();
            if (action == TES_STD_COPY) p->copy();
            if (action == TES_STD_PASTE) p->paste();
        }
        break;
    case TES_STD_TILE:
        if (QMdiArea* a = mdiArea()) a->tileSubWindows();
        break;
    case TES_STD_CASCADE:
        cascade();
        break;
    case TES_STD_ARRANGE:
        arrangeIcons();
        break;
    case TES_STD_HELPINDEX:
    case TES_STD_HELPSEARCH:
    case TES_STD_HELPONHELP:
        showHelp(action);
        break;
    case TES_STD_CLOSE:
        // Closing from the frame asks the other windows to close as well; from another window it
        // concerns that one alone.
        if (from && from->kind() == TES_WK_FRAME)
            frameCloseRequested();
        else if (from)
            from->post(TES_EV_CLOSEWINDOW, 0);
        break;
    default:
        break;
    }
}

void GuiHost::showHelp(int action) {
    // The pointer turns null when the help window is deleted, for instance together with the frame
    // that is its parent, and a new one is then made.
    if (!help_) help_ = new HelpWindow(dialogParent());
    help_->showFor(helpFile_, action);
}

QWidget* GuiHost::helpWindow() const { return help_; }

void GuiHost::setMainEnded() {
    mainEnded_ = true;
    endDeadline_ = Tes_clock() + 500;  // five seconds for the children's endings
    // Windows whose procedures are still running are asked to close.
    for (const auto& [id, r] : windows_) r->post(TES_EV_CLOSEWINDOW, 0);
    checkProgramEnd();
}

void GuiHost::checkProgramEnd() {
    if (!mainEnded_) return;
    if (liveProcedureCount() == 0 || Tes_clock() >= endDeadline_) {
        QCoreApplication::quit();
        return;
    }
    // Looks again after 50 milliseconds, so the deadline is noticed even if no further procedure
    // ends and calls the listener.
    QTimer::singleShot(50, this, &GuiHost::checkProgramEnd);
}

}  // namespace tsrun
