// sarnovax-screenshot [output.png] [menu title]
//
// Starts the catalogue's Main (its procedures registered) on the offscreen
// platform with an empty settings directory, opens one menu of the frame
// (default "&File") with its first enabled entry highlighted, and writes the
// frame and the open menu as one PNG. Exit status 0 on success.
#include "shell/catalogue_procedures.h"
#include "shell/main_frame.h"
#include "common/process_state.h"

#include "window_test_support.h"
#include "tsrun_window.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace t = tsrun::test;

namespace {

void runMain(void*) { sarnovax::Main(); }

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "screenshot-main.png";
    QString menuTitle = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("&File");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char dir[] = "/tmp/sarnovax-shot-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    setenv("SARNOVAX_CONFIG_DIR", dir, 1);

    sarnovax::ClearLinkSnapshots();
    t::startGui();
    sarnovax::InitialiseProgramState();
    sarnovax::RegisterCatalogueProcedures();
    Tes_START(runMain, nullptr, 25000);
    int rc = 1;
    if (t::waitForWindow("MAIN$APPFRAME") && t::waitForIdle(t::findWindow("MAIN$APPFRAME"))) {
        TesWindow frame = t::findWindow("MAIN$APPFRAME");
        auto* mw = qobject_cast<QMainWindow*>(t::topWidget(frame));
        QMenu* menu = nullptr;
        for (QMenu* m : t::menuBarMenus(frame))
            if (m->title() == menuTitle) menu = m;
        if (mw && menu) {
            mw->menuBar()->setActiveAction(menu->menuAction());
            t::waitUntil([&] { return menu->isVisible(); }, 3000);
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled()) {
                    menu->setActiveAction(a);
                    break;
                }
            t::waitUntil([] { return false; }, 100);  // let the menu and status bar paint
            QPixmap shot = mw->grab();
            QPainter painter(&shot);
            QPoint at = menu->mapToGlobal(QPoint(0, 0)) - mw->mapToGlobal(QPoint(0, 0));
            painter.drawPixmap(at, menu->grab());
            painter.end();
            rc = shot.save(QString::fromStdString(out), "PNG") ? 0 : 1;
            menu->close();
        }
    }
    t::closeEverything();
    std::filesystem::remove_all(dir);
    if (rc == 0) std::printf("wrote %s\n", out.c_str());
    return rc;
}
