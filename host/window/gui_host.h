// The GUI thread's side of the runtime: the windows, the calls that
// procedure threads hand over, the standard actions and the help window.
//
// GuiHost lives on the GUI thread. A procedure thread calls GuiHost::call
// with a function; the function runs on the GUI thread while the caller
// waits (a blocking queued call), so widgets are only ever touched there.
// The GUI thread itself never waits for a procedure thread: replies that
// depend on the user (message boxes, popups) come back through promises that
// the procedure thread waits on with the runtime lock released.
#ifndef TSRUN_GUI_HOST_H
#define TSRUN_GUI_HOST_H

#include "thread_runtime.h"
#include "tsrun_window.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QWidget;

namespace tsrun {

class WindowRecord;
class HelpWindow;

class GuiHost : public QObject {
public:
    // The host, or null before Tes_init.
    static GuiHost* instance();
    // Creates the application and the host on the calling thread if needed.
    static GuiHost* ensure(int argc = 0, char** argv = nullptr);
    // Runs fn on the GUI thread and waits; runs it at once on the GUI thread.
    static void call(const std::function<void()>& fn);
    // Queues fn for the GUI thread without waiting.
    static void post(std::function<void()> fn);
    static bool onGuiThread();

    TesWindow openWindow(const TesWindowDecl& decl, const std::shared_ptr<ProcedureContext>& owner,
                         TesWindow previous);
    // Destroys the window; makes previous (of the same thread) usable again.
    void closeWindow(TesWindow window, TesWindow previous);
    WindowRecord* window(TesWindow id) const;
    std::vector<WindowRecord*> windows() const;
    WindowRecord* frame() const;
    QMdiArea* mdiArea() const;

    // Makes a thread's window unusable while another of its windows or a
    // message box is over it (the frame keeps its MDI area usable).
    void setWindowUsable(TesWindow window, bool usable);
    void runStandard(int action, WindowRecord* from);
    void showTip(const QString& tip);
    void setHelpFile(const QString& path) { helpFile_ = path; }
    QString helpFile() const { return helpFile_; }
    void showHelp(int action);
    QWidget* helpWindow() const;
    QWidget* dialogParent() const;
    // The printer the standard printer set-up chooses and reports print on.
    QPrinter* printer();
    // The user closed the frame: every window's procedure is asked to close.
    void frameCloseRequested();
    void onSubWindowActivated(QMdiSubWindow* sub);
    void arrangeIcons();
    void cascade();

    // Program end: quit the GUI loop once Main has returned and the other
    // procedures have ended (or a grace period has passed).
    void setMainEnded();
    void checkProgramEnd();

private:
    explicit GuiHost(QObject* parent = nullptr);

    std::map<TesWindow, std::unique_ptr<WindowRecord>> windows_;
    // A frame its procedure closed while child windows were still open: kept
    // (hidden) until the last child has closed, so that the children's
    // procedures can still read their placement while they end.
    std::unique_ptr<WindowRecord> closingFrame_;
    TesWindow nextId_ = 1;
    QString helpFile_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<HelpWindow> help_;
    bool mainEnded_ = false;
    int64_t endDeadline_ = 0;
};

}  // namespace tsrun

#endif
