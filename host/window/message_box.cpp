// Message boxes and popup menus: the procedure thread waits for the user's
// answer with the runtime lock released, while the GUI thread goes on.
// The calling thread's window is unusable until the answer comes; other
// threads' windows stay usable.
#include "gui_host.h"
#include "popup_items.h"
#include "window_object.h"
#include "window_text.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <future>

using namespace tsrun;

namespace {

// Carries the user's choice from the GUI thread to a waiting procedure thread through a promise
// that is filled once. Called from a procedure thread, both entry points build the box or menu
// inside GuiHost::call, release the runtime lock and block on the future. The signal handlers
// share ownership of the Answer, so it outlives whichever side finishes first. Several signals may
// try to answer and the first wins, since a second set_value would throw. The flag has no lock, so
// give must be called from one thread only.
struct Answer {
    std::promise<int> promise;
    bool given = false;
    void give(int v) {
        if (given) return;
        given = true;
        promise.set_value(v);
    }
};

// The codes are bits of the button mask. The order counts: makeBox adds the buttons in it, and the
// first one present becomes the default when none is asked for.
const std::pair<int, QMessageBox::StandardButton> kButtons[] = {
    {TES_BUTTON_OK, QMessageBox::Ok},
    {TES_BUTTON_YES, QMessageBox::Yes},
    {TES_BUTTON_NO, QMessageBox::No},
    {TES_BUTTON_CANCEL, QMessageBox::Cancel},
};

// Builds and wires the box but leaves showing it to the caller. It deletes itself when closed, so
// nobody else may delete it.
QMessageBox* makeBox(const QString& text, const QString& caption, int icon, int buttons, int def,
                     QWidget* parent, const std::shared_ptr<Answer>& answer) {
    auto* box = new QMessageBox(parent);
    box->setObjectName("TES$MESSAGEBOX");
    box->setWindowTitle(caption);
    box->setText(text);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    switch (icon) {
    case TES_ICON_INFORMATION: box->setIcon(QMessageBox::Information); break;
    case TES_ICON_EXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case TES_ICON_QUESTION: box->setIcon(QMessageBox::Question); break;
    case TES_ICON_HAND: box->setIcon(QMessageBox::Critical); break;
    default: break;
    }
    if ((buttons & (TES_BUTTON_OK | TES_BUTTON_YES | TES_BUTTON_NO | TES_BUTTON_CANCEL)) == 0)
        buttons = TES_BUTTON_OK;
    // A default that is not among the buttons is dropped: YES and NO with CANCEL as default gives
    // 0, and the loop then picks YES.
    if ((def & buttons) == 0) def = 0;
    for (const auto& [code, standard] : kButtons) {
        if (!(buttons & code)) continue;
        QPushButton* b = box->addButton(standard);
        if (code == def || (def == 0 && box->defaultButton() == nullptr)) box->setDefaultButton(b);
    }
    int fallback = (buttons & TES_BUTTON_CANCEL) ? TES_BUTTON_CANCEL : (def ? def : TES_BUTTON_OK);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, answer](QAbstractButton* b) {
        QMessageBox::StandardButton s = box->standardButton(b);
        for (const auto& [code, standard] : kButtons)
            if (standard == s) answer->give(code);
    });
    // A press emits buttonClicked before finished, so the pressed button's code is already given
    // and the fallback has no effect. It counts only when the box ends without a press.
    QObject::connect(box, &QMessageBox::finished, box, [answer, fallback](int) { answer->give(fallback); });
    return box;
}

}  // namespace

extern "C" int32_t Tes_MessageBox(const char* text, const char* caption, int32_t icon, int32_t buttons,
                                  int32_t defaultButton) {
    QString t = translated(fromAnsi(text));
    QString c = translated(fromAnsi(caption));
    GuiHost* h = GuiHost::instance();
    // Without a GUI nobody can answer: the untranslated text goes to stderr and the default is
    // returned.
    if (!h) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return defaultButton ? defaultButton : TES_BUTTON_OK;
    }
    auto answer = std::make_shared<Answer>();
    std::future<int> result = answer->promise.get_future();
    if (GuiHost::onGuiThread()) {
        // Only the fatal-error report gets here; nothing else runs on the
        // GUI thread that would need an answer.
        QMessageBox* box = makeBox(t, c, icon, buttons, defaultButton, h->dialogParent(), answer);
        // exec runs its own event loop. Waiting on the future here instead would block the very
        // thread that has to fill it.
        box->exec();
        return result.get();
    }
    TesWindow window = Tes_ActiveWindow();
    // The lambda uses locals by reference, so it relies on call returning only after it has run.
    GuiHost::call([&] {
        h->setWindowUsable(window, false);
        makeBox(t, c, icon, buttons, defaultButton, h->dialogParent(), answer)->show();
    });
    int pressed;
    {
        // The lock is released for the wait alone, so other procedure threads can run meanwhile.
        // The scope ends before the window is made usable again.
        RuntimeUnlocked unlocked;
        pressed = result.get();
    }
    GuiHost::call([&] { h->setWindowUsable(window, true); });
    return pressed;
}

extern "C" int32_t Tes_POPUP(const char* items) {
    GuiHost* h = GuiHost::instance();
    // On the GUI thread the wait below would stop the menu it waits for, so the call returns 0, as
    // for no choice.
    if (!h || !items || GuiHost::onGuiThread()) return 0;
    std::vector<PopupItem> parsed = parsePopupItems(items);
    auto answer = std::make_shared<Answer>();
    std::future<int> result = answer->promise.get_future();
    TesWindow window = Tes_ActiveWindow();
    GuiHost::call([&] {
        WindowRecord* r = h->window(window);
        QWidget* parent = r ? r->content() : h->dialogParent();
        auto* menu = new QMenu(parent);
        menu->setObjectName("TES$POPUP");
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const PopupItem& item : parsed) {
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(translated(fromAnsi(item.text.c_str())));
            a->setEnabled(item.enabled);
            int number = item.number;
            QObject::connect(a, &QAction::triggered, menu, [answer, number] { answer->give(number); });
        }
        // A choice triggers before the menu hides; hiding without one is 0.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [answer] {
            // Posting puts the 0 behind the click being handled. aboutToHide may come ahead of
            // triggered, and a 0 given at once would then win over the chosen number.
            GuiHost::post([answer] { answer->give(0); });
        });
        QPoint at = QCursor::pos();
        // With the pointer outside the parent, the menu opens at the parent's centre.
        if (parent && !parent->rect().contains(parent->mapFromGlobal(at)))
            at = parent->mapToGlobal(parent->rect().center());
        menu->popup(at);
    });
    RuntimeUnlocked unlocked;
    return result.get();
}
