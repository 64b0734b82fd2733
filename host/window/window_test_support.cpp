// Test hooks: finding and driving the real widgets (see window_test_support.h).
#include "window_test_support.h"

#include <QMouseEvent>
#include <QPixmap>

#include "gui_host.h"
#include "list_control.h"
#include "text_control.h"
#include "window_object.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>

namespace tsrun::test {
namespace {

// Lets a test find windows and controls by handle, name, caption or field, act on the real widgets
// and wait for the outcome. Lookups go from a TesWindow through GuiHost to its WindowRecord, then
// to a ControlRecord and its widget, image or action; a missing link yields null, zero or an empty
// value. Waits go through waitUntil, which pumps events between checks so the GUI keeps running
// meanwhile. Popups, message boxes and file dialogs are instead found among the application's
// visible top-level widgets by object name.
QString plain(QString s) { return s.remove('&'); }

}  // namespace

void startGui() {
    // Must precede Tes_init, because Qt picks its platform plugin when the application object is
    // created. A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Tes_init(0, nullptr);
}

void pump() {
    QCoreApplication::sendPostedEvents();
    // Handles what is pending, for at most 5 ms, so a steady stream of events cannot hold the
    // caller here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pump();
        // Checked after pumping and before the deadline, so even a timeout of 0 pumps once and
        // tests the condition once.
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

std::vector<TesWindow> windowsNamed(const char* name) {
    std::vector<TesWindow> out;
    if (GuiHost* h = GuiHost::instance())
        for (WindowRecord* r : h->windows())
            if (r->name() == name) out.push_back(r->id());
    return out;
}

std::vector<TesWindow> openWindows() {
    std::vector<TesWindow> out;
    if (GuiHost* h = GuiHost::instance())
        for (WindowRecord* r : h->windows()) out.push_back(r->id());
    return out;
}

std::vector<QString> accessKeyCollisions(TesWindow window) {
    WindowRecord* r = windowRecord(window);
    return r ? r->accessKeyCollisions() : std::vector<QString>{};
}

TesWindow findWindow(const char* name) {
    std::vector<TesWindow> all = windowsNamed(name);
    // The last match in the host's order; 0 stands for no such window, which is what waitForWindow
    // tests against.
    return all.empty() ? 0 : all.back();
}

bool waitForWindow(const char* name, int timeoutMs) {
    return waitUntil([&] { return findWindow(name) != 0; }, timeoutMs);
}

bool waitForWindowCount(const char* name, size_t count, int timeoutMs) {
    // Needs the exact count: with three windows of that name open, waiting for two goes on until
    // one closes.
    return waitUntil([&] { return windowsNamed(name).size() == count; }, timeoutMs);
}

bool waitForNoWindows(int timeoutMs) {
    return waitUntil([] { return !GuiHost::instance() || GuiHost::instance()->windows().empty(); }, timeoutMs);
}

// Closes in rounds, since ending one dialog may let a procedure open another or carry on to its
// next wait. Each round closes at most one message box, file dialog and popup, posts a close event
// to every window, then gives the procedures 100 ms to end. Without a host there is nothing to
// close, so it returns true.
bool closeEverything(int timeoutMs) {
    GuiHost* h = GuiHost::instance();
    if (!h) return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Message boxes and popups first: their threads wait on them.
        if (QWidget* box = openMessageBox()) box->close();
        if (QWidget* d = openFileDialog()) d->close();
        if (QMenu* m = openPopup()) m->close();
        for (WindowRecord* r : h->windows()) r->post(TES_EV_CLOSEWINDOW, 0);
        if (waitUntil([&] { return liveProcedureCount() == 0; }, 100)) break;
    }
    // Runs even after the deadline has passed, so the call can take about a second longer than
    // timeoutMs. It also waits for the window records to go, not just the procedures.
    return waitUntil([&] { return liveProcedureCount() == 0 && h->windows().empty(); }, 1000);
}

WindowRecord* windowRecord(TesWindow window) {
    GuiHost* h = GuiHost::instance();
    return h ? h->window(window) : nullptr;
}

int liveProcedures() { return liveProcedureCount(); }

bool waitForIdle(TesWindow window, int timeoutMs) {
    return waitUntil([window] {
        // Looked up afresh on each check. A window without an owner counts as not idle, so waiting
        // on a closed one ends in false at the timeout.
        auto owner = windowOwner(window);
        return owner && owner->queue.idle();
    }, timeoutMs);
}

void setPlacement(TesWindow window, int x, int y, int width, int height) {
    if (WindowRecord* r = windowRecord(window)) r->setPlacement(QRect(x, y, width, height));
}

QWidget* topWidget(TesWindow window) {
    WindowRecord* r = windowRecord(window);
    return r ? r->topWidget() : nullptr;
}

QWidget* control(TesWindow window, int field) {
    WindowRecord* r = windowRecord(window);
    ControlRecord* c = r ? r->control(field) : nullptr;
    return c ? c->widget.data() : nullptr;
}

int fieldWithText(TesWindow window, const QString& text) {
    WindowRecord* r = windowRecord(window);
    if (!r) return 0;
    for (int field : r->fieldOrder()) {
        ControlRecord* c = r->control(field);
        // Both sides lose their '&', so "Exit" finds a control declared "E&xit". With duplicate
        // captions the first in field order wins.
        if (c && plain(c->text) == plain(text)) return field;
    }
    return 0;
}

ListControl* list(TesWindow window, int field) { return qobject_cast<ListControl*>(control(window, field)); }

QString value(TesWindow window, int field) {
    WindowRecord* r = windowRecord(window);
    return r ? r->value(field) : QString();
}

QString property(TesWindow window, int field, int prop) {
    WindowRecord* r = windowRecord(window);
    return r ? r->property(field, prop) : QString();
}

std::vector<QMenu*> menuBarMenus(TesWindow frame) {
    std::vector<QMenu*> out;
    WindowRecord* r = windowRecord(frame);
    if (!r || !r->mainWindow()) return out;
    for (QAction* a : r->mainWindow()->menuBar()->actions())
        if (a->menu()) out.push_back(a->menu());
    return out;
}

// Walks down one menu level per step, matching the full text including '&': {"&File", "E&xit"}
// looks for "&File" on the bar, then "E&xit" in its menu. Among equal texts the last one wins.
QAction* menuAction(TesWindow frame, const std::vector<QString>& path) {
    WindowRecord* r = windowRecord(frame);
    if (!r || !r->mainWindow() || path.empty()) return nullptr;
    QList<QAction*> actions = r->mainWindow()->menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* a : actions)
            if (!a->isSeparator() && a->text() == step) found = a;
        if (!found) return nullptr;
        // A command without a submenu leaves an empty list, so any further step fails with null.
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>{};
    }
    return found;
}

QString statusText(TesWindow frame) {
    WindowRecord* r = windowRecord(frame);
    return r && r->mainWindow() ? r->mainWindow()->statusBar()->currentMessage() : QString();
}

QAction* action(TesWindow window, int field) {
    WindowRecord* r = windowRecord(window);
    ControlRecord* c = r ? r->control(field) : nullptr;
    return c ? c->action.data() : nullptr;
}

QPixmap imageShown(TesWindow window, int field) {
    WindowRecord* r = windowRecord(window);
    ControlRecord* c = r ? r->control(field) : nullptr;
    return c && c->image ? c->image->pixmap() : QPixmap();
}

void click(TesWindow window, int field) {
    WindowRecord* r = windowRecord(window);
    ControlRecord* c = r ? r->control(field) : nullptr;
    if (!c) return;
    // Images have no click() to call, so they get a left press at their centre, (50, 20) for a 100
    // by 40 image. No release is sent.
    if (c->image) {
        QPointF at(c->image->width() / 2.0, c->image->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, c->image->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(c->image, &press);
    } else if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) {
        // QAbstractButton::click() does nothing on a disabled button; the action branch below
        // checks isEnabled() to the same end.
        b->click();
    } else if (c->action && c->action->isEnabled()) {
        c->action->trigger();
    }
}

void typeInto(TesWindow window, int field, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(control(window, field))) {
        e->setFocus();
        // Selecting everything makes the insert replace the old content, so an empty text clears
        // the field.
        e->selectAll();
        e->insert(text);
        // Focus does not actually move away here, so the signal that leaving the field would send
        // is emitted by hand.
        emit e->editingFinished();
    } else if (auto* t = qobject_cast<TextControl*>(control(window, field))) {
        t->setFocus();
        t->selectAll();
        t->insertPlainText(QString(text).replace("\r\n", "\n"));
        t->document()->setModified(false);
        emit t->editingFinished();  // as leaving it does
    }
}

// These events carry no text, so they suit shortcuts and navigation keys; typeKeys is for entering
// characters.
void key(QWidget* target, int qtKey, Qt::KeyboardModifiers mods) {
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, mods);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void typeKeys(QWidget* target, const QString& text) {
    if (!target) return;
    for (const QChar c : text) {
        // A printable Latin-1 character's key code is its capital's code.
        const int code = c.unicode() < 0x100 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

void post(TesWindow window, int event, int field) { Tes_POST(window, event, field); }

namespace {

void SendToRow(TesWindow window, int field, int row, Qt::MouseButton button,
               std::initializer_list<QEvent::Type> types) {
    ListControl* l = list(window, field);
    if (!l) return;
    // Item views receive mouse events on their viewport, so the position is used in its
    // coordinates and the event is sent there, not to the list control.
    QWidget* viewport = l->view()->viewport();
    const QPoint at = l->rowCenter(row);
    for (QEvent::Type type : types) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
}

}  // namespace

void doubleClickRow(TesWindow window, int field, int row) {
    // A press precedes the double click, as with a real mouse; no releases are sent.
    SendToRow(window, field, row, Qt::LeftButton, {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick});
}

void rightClickRow(TesWindow window, int field, int row) {
    SendToRow(window, field, row, Qt::RightButton, {QEvent::MouseButtonPress});
}

void closeByUser(TesWindow window) {
    if (QWidget* w = topWidget(window)) w->close();
}

QMenu* openPopup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TES$POPUP" && w->isVisible()) return qobject_cast<QMenu*>(w);
    return nullptr;
}

// Counts entries from 1 without separators: in Open, separator, Delete, number 2 is Delete. A
// number past the end triggers nothing, yet the menu is closed and the result is true.
bool choosePopupItem(int number, int timeoutMs) {
    if (!waitUntil([] { return openPopup() != nullptr; }, timeoutMs)) return false;
    QMenu* m = openPopup();
    if (number > 0) {
        int n = 0;
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (++n == number) {
                a->trigger();
                break;
            }
        }
    }
    m->close();
    return true;
}

QWidget* openMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TES$MESSAGEBOX" && w->isVisible()) return w;
    return nullptr;
}

bool pressMessageBoxButton(int tesButton, int timeoutMs) {
    if (!waitUntil([] { return openMessageBox() != nullptr; }, timeoutMs)) return false;
    auto* box = qobject_cast<QMessageBox*>(openMessageBox());
    QMessageBox::StandardButton s = tesButton == TES_BUTTON_YES      ? QMessageBox::Yes
                                    : tesButton == TES_BUTTON_NO     ? QMessageBox::No
                                    : tesButton == TES_BUTTON_CANCEL ? QMessageBox::Cancel
                                                                     : QMessageBox::Ok;
    QAbstractButton* b = box ? box->button(s) : nullptr;
    // The box lacks that button; it stays open and the caller gets false.
    if (!b) return false;
    b->click();
    return true;
}

QString messageBoxText() {
    auto* box = qobject_cast<QMessageBox*>(openMessageBox());
    return box ? box->text() : QString();
}

QWidget* openFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TES$FILEDIALOG" && w->isVisible()) return w;
    return nullptr;
}

bool chooseFile(const QString& path, int timeoutMs) {
    if (!waitUntil([] { return openFileDialog() != nullptr; }, timeoutMs)) return false;
    auto* d = qobject_cast<QFileDialog*>(openFileDialog());
    if (!d) return false;
    if (path.isEmpty()) {
        d->reject();
        return true;
    }
    // What the user's choice sends: the dialog's answer for that path.
    emit d->fileSelected(path);
    // Comes after the signal because closing a visible QDialog rejects it; the chosen path must
    // reach listeners before that.
    d->close();
    return true;
}

}  // namespace tsrun::test
