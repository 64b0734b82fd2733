// The program's start and end: the application on the GUI thread, Main on
// a procedure thread, the halt service and the fatal-error message box.
#include "gui_host.h"
#include "window_text.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace tsrun;

namespace {

void (*mainProcedure)() = nullptr;

void runMain(void*) {
    mainProcedure();
    GuiHost::post([] {
        if (GuiHost* h = GuiHost::instance()) h->setMainEnded();
    });
}

// The caption of program-wide boxes: the frame's title, else the program's name.
QByteArray programCaption() {
    QString caption;
    GuiHost::call([&] {
        QWidget* frame = GuiHost::instance() ? GuiHost::instance()->dialogParent() : nullptr;
        caption = frame ? frame->windowTitle() : QCoreApplication::applicationName();
    });
    return toAnsi(caption);
}

bool programHasWindows() {
    GuiHost* h = GuiHost::instance();
    if (!h) return false;
    bool any = false;
    GuiHost::call([&] { any = !h->windows().empty(); });
    return any;
}

void presentFatal(const char* text) {
    if (!programHasWindows()) return;
    Tes_MessageBox(text, programCaption().constData(), TES_ICON_HAND, TES_BUTTON_OK, TES_BUTTON_OK);
}

}  // namespace

extern "C" {

void Tes_init(int argc, char** argv) {
    GuiHost::ensure(argc, argv);
    Tes_SetFatalPresenter(presentFatal);
}

int32_t Tes_code(void (*procedure)(void)) {
    if (!procedure) return 0;
    Tes_init(0, nullptr);
    mainProcedure = procedure;
    if (Tes_START(runMain, nullptr, 0) != 0) return 1;
    QApplication::exec();
    if (liveProcedureCount() > 0) {
        // A procedure that did not end in time must not run on into the
        // process's exit; everything it wrote has been written already.
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}

void Tes_HALT(int32_t status, const char* text) {
    if (text && *text) {
        std::fprintf(stderr, "%s\n", text);
        if (programHasWindows()) Tes_MessageBox(text, programCaption().constData(), TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
    }
    std::fflush(nullptr);
    _exit(status);
}

}  // extern "C"
