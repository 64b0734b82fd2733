// Test hooks of the window layer, for GUI tests on the GUI thread.
//
// A test runs on the GUI thread: it starts procedures with Tes_START, then
// finds their windows by name and controls by field or text, acts on the
// real widgets as a user would, and waits (pumping the event loop, with a
// bounded timeout) for windows to open or close and for values to change.
#ifndef TSRUN_WINDOW_TEST_SUPPORT_H
#define TSRUN_WINDOW_TEST_SUPPORT_H

#include "tsrun_window.h"

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QPixmap;
class QMenu;
class QWidget;

namespace tsrun {
class ListControl;
class WindowRecord;
}

namespace tsrun::test {

// Creates the application and the runtime's GUI side on this thread.
void startGui();
// Pumps events until done() holds or timeoutMs passed; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Pumps events for a moment (lets queued calls run; no waiting for a result).
void pump();

std::vector<TesWindow> windowsNamed(const char* name);
TesWindow findWindow(const char* name);  // the newest of that name, 0 none
std::vector<TesWindow> openWindows();   // every open window, in opening order
// Access keys two controls shown together answer, each named with its
// window, tab or menu and the controls' texts.
std::vector<QString> accessKeyCollisions(TesWindow window);
bool waitForWindow(const char* name, int timeoutMs = 5000);
bool waitForWindowCount(const char* name, size_t count, int timeoutMs = 5000);
bool waitForNoWindows(int timeoutMs = 5000);
// Every window is asked to close; waits until all procedures have ended.
bool closeEverything(int timeoutMs = 10000);

WindowRecord* windowRecord(TesWindow window);
int liveProcedures();
// Waits until the window's procedure waits in its event loop with nothing
// queued, i.e. it has handled everything sent to it so far.
bool waitForIdle(TesWindow window, int timeoutMs = 5000);  // procedure threads started and not yet ended
// Moves and sizes a window as the user would (dialog units).
void setPlacement(TesWindow window, int x, int y, int width, int height);
QWidget* topWidget(TesWindow window);
QWidget* control(TesWindow window, int field);
int fieldWithText(TesWindow window, const QString& text);  // by caption, '&' ignored
ListControl* list(TesWindow window, int field);
QString value(TesWindow window, int field);
QString property(TesWindow window, int field, int prop);
// A menu entry's or menu command's action (any window), null when none.
QAction* action(TesWindow window, int field);
// The picture an image control shows now (null when none).
QPixmap imageShown(TesWindow window, int field);

// Menus of a frame: the bar's menus, an entry by its path of texts.
std::vector<QMenu*> menuBarMenus(TesWindow frame);
QAction* menuAction(TesWindow frame, const std::vector<QString>& path);
QString statusText(TesWindow frame);  // what the status bar shows now

// As if the user did it. click: a button, a menu command or an image.
void click(TesWindow window, int field);
void typeInto(TesWindow window, int field, const QString& text);  // and leave it
void key(QWidget* target, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Key presses with their text, one a character, into the widget as it is
// (no selection made first, no leaving it afterwards).
void typeKeys(QWidget* target, const QString& text);
void post(TesWindow window, int event, int field);
void closeByUser(TesWindow window);
// A press and a double click, or a right-button press, on a row of a list,
// sent to its view as the mouse sends them.
void doubleClickRow(TesWindow window, int field, int row);
void rightClickRow(TesWindow window, int field, int row);

// Open popup menu and message box, if any.
QMenu* openPopup();
bool choosePopupItem(int number, int timeoutMs = 5000);  // 0 dismisses
QWidget* openMessageBox();
bool pressMessageBoxButton(int tesButton, int timeoutMs = 5000);
// The text of the open message box ("" when none).
QString messageBoxText();
// The open file chooser (Tes_FileDialog), if any; chooseFile waits for one
// and answers it with path (an empty path cancels it).
QWidget* openFileDialog();
bool chooseFile(const QString& path, int timeoutMs = 5000);

}  // namespace tsrun::test

#endif
