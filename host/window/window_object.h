// What a window object is: one open window on the GUI thread, its widgets,
// its controls by field number, and the translation of widget signals into
// the owner's events.
#ifndef TSRUN_WINDOW_OBJECT_H
#define TSRUN_WINDOW_OBJECT_H

#include "dialog_units.h"
#include "thread_runtime.h"
#include "tsrun_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <map>
#include <set>
#include <vector>

namespace tsrun {

class GuiHost;
class ListControl;

struct ControlRecord {
    int kind = 0;
    int field = 0;
    int parent = 0;
    uint32_t flags = 0;
    int standard = 0;
    QString tip;
    QString text;                 // caption as declared
    QPointer<QWidget> widget;
    QPointer<QAction> action;     // menu items
    QPointer<QMenu> menu;         // menus
    QPointer<QTabBar> tabs;       // sheets
    QPointer<QButtonGroup> group; // option groups
    int tabIndex = -1;            // tabs: place in the sheet
    int radioNumber = 0;          // radios: 1-based place in the group
    bool hidden = false;          // hidden by the program
    QPointer<QLabel> image;       // images: the label showing the picture
    QSize imageSize;              // images: declared size in pixels (empty: natural);
                                  // a fitted image's present size
    bool naturalSize = false;     // declared without a width: sized from its content
};

class WindowRecord : public QObject {
public:
    // over: the top-level window a child opens above (modal to it) instead
    // of inside the frame; null for the usual place.
    WindowRecord(GuiHost* host, TesWindow id, const TesWindowDecl& decl,
                 std::shared_ptr<ProcedureContext> owner, QWidget* over = nullptr);
    ~WindowRecord() override;

    bool addControl(const TesControlDecl& decl);
    void show();
    void destroy();

    TesWindow id() const { return id_; }
    const std::string& name() const { return name_; }
    int kind() const { return kind_; }
    bool resizable() const { return (flags_ & TES_WF_RESIZE) != 0; }
    QWidget* topWidget() const { return top_; }
    QWidget* content() const { return content_; }
    QMainWindow* mainWindow() const { return main_; }
    QMdiArea* mdiArea() const { return mdi_; }
    QMdiSubWindow* subWindow() const { return sub_; }
    const DialogUnits& units() const { return units_; }
    ControlRecord* control(int field);
    const std::vector<int>& fieldOrder() const { return order_; }
    // Input controls a validation pass visits: shown, in field order.
    std::vector<int> inputFields() const;
    int fieldOf(QObject* widget) const;

    // Values and properties as text (see TES_PROP_* in tsrun_window.h).
    void setValue(int field, const QString& value);
    // The program's display of a field's variable: setValue, and when it
    // changes the entry the user has just entered (nothing typed there
    // yet, as today's date filling an empty date), the new text is
    // selected, so that what the user types replaces it.
    void displayValue(int field, const QString& value);
    QString value(int field) const;
    void setProperty(int field, int property, const QString& value);
    QString property(int field, int property) const;
    void setEnabledControl(int field, bool enabled);
    void setHiddenControl(int field, bool hidden);
    void selectControl(int field);
    void setAlert(int field, int key);
    // Access keys that two controls shown together answer, as "window
    // "Title", tab "Comments": Alt+C on "Change", "Cancel"" (none: empty).
    std::vector<QString> accessKeyCollisions() const;
    void setUsable(bool usable);
    void setWaitCursor(bool wait);
    void setFont(int field, const QString& description);
    // A control's tip in this window's status bar, or the frame's.
    void showTip(const QString& tip);

    // Placement in dialog units: the normal placement when maximised.
    QRect placement() const;
    void setPlacement(const QRect& units);
    bool maximized() const;
    void setMaximized(bool on);

    void post(int code, int field, int value = 0, int keyCode = 0, int keyChar = 0);
    void postText(int code, int field, const QString& text, int value);
    bool consumeActivation();  // false the first time (the opening)
    void suppressActivation() { suppressActivation_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWidget(const TesControlDecl& d, ControlRecord& c);
    // One setter per property (the tables in setProperty); a control's
    // setter runs only for a field that names a control.
    void setWindowTitleProperty(int field, int property, const QString& value);
    void setWindowMaximizedProperty(int field, int property, const QString& value);
    void setWindowPlacementProperty(int field, int property, const QString& value);
    void setStatusZoneProperty(int field, int property, const QString& value);
    void setTimerProperty(int field, int property, const QString& value);
    void setFontProperty(int field, int property, const QString& value);
    void setControlTextProperty(int field, int property, const QString& value);
    void setValueProperty(int field, int property, const QString& value);
    void setListProperty(int field, int property, const QString& value);
    void setEnabledProperty(int field, int property, const QString& value);
    void setHiddenProperty(int field, int property, const QString& value);
    void setDefaultProperty(int field, int property, const QString& value);
    void setTipProperty(int field, int property, const QString& value);
    void setControlGeometryProperty(int field, int property, const QString& value);
    // One maker per control kind (the table in makeWidget); parent is the
    // window's content widget, null on the frame.
    QWidget* makePrompt(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeEntry(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeButton(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeSheet(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeTab(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeList(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeText(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeSpin(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeOption(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeRadio(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeCheck(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeImage(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeString(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeGroup(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeProgress(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeMenu(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    QWidget* makeMenuItem(const TesControlDecl& d, ControlRecord& c, QWidget* parent);
    void placeWidget(QWidget* w, const TesControlDecl& d);
    // The declared status bar zones: the first stretches, the rest keep their width.
    void addStatusZones(QStatusBar* bar, const TesWindowDecl& decl, const QString& name);
    void applyVisibility();
    // Prompts' buddies and the Tab order, from where the controls are
    // (window_keyboard.cpp).
    void arrangeKeyboard();
    // A resizable window's controls following its size (window_anchors.cpp):
    // the declared places taken when it is shown, applied on every resize.
    void rememberLayout();
    void applyAnchors();
    void loadImage(ControlRecord& c);
    QMainWindow* menuWindow() const { return main_ ? main_.data() : chrome_.data(); }
public:
    bool shownByTabs(const ControlRecord& c) const;

private:
    void onTabChanged(int field, int index);
    void refreshWindowList(QMenu* menu);
    void rememberNormal();

    GuiHost* host_;
    TesWindow id_;
    std::string name_;
    int kind_;
    uint32_t flags_;
    std::shared_ptr<ProcedureContext> owner_;
    QFont font_;
    DialogUnits units_;
    QPointer<QWidget> top_;
    QPointer<QWidget> content_;
    QPointer<QMainWindow> main_;
    QPointer<QMainWindow> chrome_;  // a window's own menu and status bar around content_
    QPointer<QMdiArea> mdi_;
    QPointer<QMdiSubWindow> sub_;
    QPointer<QTimer> timer_;
    std::vector<QPointer<QWidget>> statusZones_;
    std::map<int, ControlRecord> controls_;
    std::vector<int> order_;
    std::map<int, std::set<int>> alerts_;
    std::vector<QPointer<QAction>> windowListActions_;
    QSize clientSize_;                      // the declared content size in pixels
    QSize layoutSize_;                      // content size the declared places belong to
    std::map<int, QRect> declaredPlaces_;   // controls' places at that size
    QPointer<QWidget> focusBeforeUnusable_;  // where the focus goes back when usable again
    QPointer<QObject> stayedIn_;   // an entry that lost the focus without the user leaving it
    bool quietFocusOut_ = false;   // the window is being made unusable
    bool focusByMouse_ = false;    // the focused control was clicked into focus
    // False (once) when control's editing ended because its window lost the
    // focus, not because the user left it.
    bool userLeft(QObject* control);
    QRect normal_;          // pixels: position of top_, size of content_
    bool closing_ = false;
    bool activatedOnce_ = false;
    bool suppressActivation_ = false;
    int timerPeriod_ = 0;
};

}  // namespace tsrun

#endif
