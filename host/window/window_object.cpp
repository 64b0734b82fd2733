// Building a window and its controls, and turning widget signals into the
// events of the procedure that owns the window.
//
// Controls sit at their declared dialog-unit positions on the window's
// content widget, tabs included: a sheet is a tab bar over a panel, and the
// controls of a tab are shown only while their tab is the current one. This
// keeps every declared position relative to the window, as declared.
#include "window_object.h"

#include "gui_host.h"
#include "list_control.h"
#include "report_images.h"
#include "text_control.h"
#include "tsrun_picture.h"
#include "ansi_input.h"
#include "window_text.h"

#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

namespace tsrun {
namespace {

// The dialog font: the desktop's sans font for the classic dialog faces,
// otherwise the named face (fontconfig finds a metric-compatible one).
QFont resolveFont(const char* face, int points) {
    // Begins with the system's general font, so a null or empty face still gives a usable one. The
    // face string is cut at commas: "Arial,bold" gives the name "Arial" and one style, and a style
    // word other than bold or italic is ignored.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Read as UTF-8, unlike the declared texts that go through qs(): setFont() passes its face
    // here as UTF-8 bytes.
    QStringList parts = (face ? QString::fromUtf8(face) : QString()).split(',');
    QString name = parts.value(0).trimmed();
    for (int i = 1; i < parts.size(); ++i) {
        QString style = parts[i].trimmed().toLower();
        if (style == "bold") font.setBold(true);
        if (style == "italic") font.setItalic(true);
    }
    // The styles set above survive the change of family, and also apply when the family is left
    // alone: "MS Sans Serif,bold" is the system family in bold.
    if (!name.isEmpty() && name.compare("MS Sans Serif", Qt::CaseInsensitive) != 0 &&
        name.compare("MS Shell Dlg", Qt::CaseInsensitive) != 0)
        font.setFamily(name);
    // A font needs a positive point size, so zero or a negative number becomes 8.
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

// Declared texts arrive as ANSI bytes and become Unicode here; postText() converts the other way
// for the procedure.
QString qs(const char* s) { return fromAnsi(s); }

// Reads "low..high" and leaves the caller's defaults untouched unless both ends are numbers in
// order. For "1..12" the dots are at index 1, so the left part gives 1 and the part from index 3
// gives 12; "5..2", "1.." and a format without dots change nothing.
void parseRange(const char* format, int& low, int& high) {
    QString f = qs(format);
    int dots = f.indexOf("..");
    if (dots < 0) return;
    bool ok1 = false, ok2 = false;
    int l = f.left(dots).trimmed().toInt(&ok1);
    int h = f.mid(dots + 2).trimmed().toInt(&ok2);
    if (ok1 && ok2 && l <= h) {
        low = l;
        high = h;
    }
}

// Looks for a stored image first, then for a file of that path, and last tries the path as an icon
// drawn at 32 by 32. The result can still be a null pixmap, which loadImage() tests for before it
// scales.
QPixmap imageNamed(const QString& path) {
    QImage stored = StoredImage(path);
    if (!stored.isNull()) return QPixmap::fromImage(stored);
    QPixmap pm(path);
    if (pm.isNull()) {
        QIcon icon(path);
        if (!icon.isNull()) pm = icon.pixmap(32, 32);
    }
    return pm;
}

// The average character width the way dialog layouts measure it: the mean
// advance of the 52 Latin letters. A font's own average (its OS/2 table)
// is narrower for many faces, and texts laid out with it overrun the
// controls declared beside them.
double letterAverageWidth(const QFontMetricsF& fm) {
    // The letters are measured as one run and divided by 52 in floating point, so the fraction is
    // kept: a run of 338 pixels gives 6.5, not 6.
    static const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    double w = fm.horizontalAdvance(letters) / letters.size();
    // A font that reports no advance for the letters falls back to its own average, so the dialog
    // units are not built on a zero width.
    return w > 0 ? w : fm.averageCharWidth();
}

// An entry holds no more characters than its text or pattern picture shows.
int entryLimit(const char* format) {
    // Zero stands for "no limit" here, and makeEntry() then leaves the maximum length alone. That
    // covers a missing format, a picture that does not compile and the kinds other than string and
    // pattern.
    if (!format || !*format) return 0;
    // The picture compiler is handed the form with a leading '@', so a format declared without it
    // gets one.
    std::string text = format[0] == '@' ? format : std::string("@") + format;
    TesPicture pic{};
    if (Tes_PictureCompile(text.c_str(), &pic) != 0) return 0;
    return pic.kind == TES_PIC_STRING || pic.kind == TES_PIC_PATTERN ? pic.width : 0;
}

// The input mask of a pattern picture: each '#' takes one digit (or stays
// blank), every other character is fixed and the cursor steps over it, so
// the user types only the digits. Empty for other pictures.
QString patternMask(const char* format) {
    // Builds the mask one character at a time from the compiled pattern: "##/##" becomes "99/99",
    // and the ending added below completes it.
    if (!format || !*format) return {};
    std::string text = format[0] == '@' ? format : std::string("@") + format;
    TesPicture pic{};
    if (Tes_PictureCompile(text.c_str(), &pic) != 0 || pic.kind != TES_PIC_PATTERN) return {};
    static const QString maskCharacters = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    QString mask;
    for (const char* p = pic.pattern; *p; ++p) {
        QChar c = QChar::fromLatin1(*p);
        if (c == QLatin1Char('#')) {
            mask += QLatin1Char('9');
        } else {
            // These characters have a meaning of their own in a Qt input mask. A fixed 'A' in the
            // pattern has to be written "\A", or it would be taken as a place for a letter.
            if (maskCharacters.contains(c)) mask += QLatin1Char('\\');
            mask += c;
        }
    }
    // In a Qt mask the character after the semicolon is the one shown in places not yet filled,
    // here a space.
    return mask + QStringLiteral("; ");
}

// A window other than the frame gets a menu bar and a status bar of its own
// when it declares a status bar or commands directly on its menu bar.
bool needsChrome(const TesWindowDecl& decl) {
    // The frame is left out because the constructor makes it a main window anyway, with bars of
    // its own.
    if (decl.kind == TES_WK_FRAME) return false;
    if (decl.flags & TES_WF_STATUS) return true;
    // Looking at parent 0 is enough: a command inside a menu has that menu as its parent, and the
    // outermost menu itself stands at 0.
    for (int i = 0; i < decl.controlCount; ++i)
        if ((decl.controls[i].kind == TES_CTL_ITEM || decl.controls[i].kind == TES_CTL_MENU) &&
            decl.controls[i].parent == 0)
            return true;
    return false;
}

}  // namespace

// Builds from the inside out: content_ holds the controls, chrome_ wraps it when bars are needed,
// and sub_ wraps that in the MDI area. top_ is the outermost of them and is what gets shown, moved
// and closed. A window opened over another one passes that window as "over" and becomes modal to
// it. The controls are added last, when units, content and bars exist.
WindowRecord::WindowRecord(GuiHost* host, TesWindow id, const TesWindowDecl& decl,
                           std::shared_ptr<ProcedureContext> owner, QWidget* over)
    : host_(host), id_(id), name_(decl.name ? decl.name : ""), kind_(decl.kind), flags_(decl.flags),
      owner_(std::move(owner)), font_(resolveFont(decl.fontFace, decl.fontPoints)) {
    QFontMetricsF fm(font_);
    // The units come from the window's font, so this has to stand before the first conversion of a
    // declared size or position.
    units_ = DialogUnits(letterAverageWidth(fm), fm.height());
    QString title = qs(decl.title);
    QString name = QString::fromStdString(name_);
    // The fallback of 300 by 200 is in pixels, not dialog units, and width and height fall back
    // separately.
    QSize client(decl.width > 0 ? units_.toPixelsX(decl.width) : 300,
                 decl.height > 0 ? units_.toPixelsY(decl.height) : 200);
    clientSize_ = client;

    // The frame's content_ is the main window itself, and its middle is taken by the MDI area.
    // makeWidget() therefore refuses controls that need a content area here and makes menus only.
    if (kind_ == TES_WK_FRAME) {
        main_ = new QMainWindow;
        main_->setFont(font_);
        mdi_ = new QMdiArea(main_);
        mdi_->setObjectName(name + "$MDI");
        main_->setCentralWidget(mdi_);
        main_->statusBar()->setObjectName(name + "$STATUS");
        connect(mdi_, &QMdiArea::subWindowActivated, host_, &GuiHost::onSubWindowActivated);
        main_->resize(client);
        if (!(flags_ & TES_WF_RESIZE)) main_->setFixedSize(client);
        content_ = main_;
        top_ = main_;
        addStatusZones(main_->statusBar(), decl, name);
    } else {
        content_ = new QWidget;
        content_->setFont(font_);
        content_->setAutoFillBackground(true);
        // The content has no layout to report a size, so its minimum or fixed size is what makes a
        // surrounding sub-window or main window large enough in adjustSize(). For resizable
        // windows the minimum is lowered to 40 by 30 afterwards, so that the user can shrink them.
        if (resizable()) {
            content_->setMinimumSize(client);
        } else {
            content_->setFixedSize(client);
        }
        content_->resize(client);
        QWidget* outer = content_;
        // Wrapping changes only what surrounds the content: the controls are still children of
        // content_, and their declared positions do not count the bars.
        if (needsChrome(decl)) {
            chrome_ = new QMainWindow;
            chrome_->setFont(font_);
            chrome_->menuBar()->setFont(font_);
            chrome_->setCentralWidget(content_);
            if (flags_ & TES_WF_STATUS) {
                chrome_->statusBar()->setObjectName(name + "$STATUS");
                addStatusZones(chrome_->statusBar(), decl, name);
            }
            outer = chrome_;
        }
        QMdiArea* area = host_->mdiArea();
        // A child window goes into the MDI area unless there is none or it is opened over another
        // window; in those cases it becomes a separate window like the other kinds.
        if (kind_ == TES_WK_CHILD && area && !over) {
            sub_ = new QMdiSubWindow;
            sub_->setWidget(outer);
            // Closing must not delete the sub-window by itself, since destroy() is what removes
            // and deletes it.
            sub_->setAttribute(Qt::WA_DeleteOnClose, false);
            Qt::WindowFlags wf = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
            if (flags_ & TES_WF_MAXBOX) wf |= Qt::WindowMaximizeButtonHint;
            sub_->setWindowFlags(wf);
            area->addSubWindow(sub_);
            // Ctrl+F4 closes the document window the user is in, as in
            // every MDI program (its owner decides, as with the close box).
            auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), sub_);
            // Each sub-window has its own shortcut on the same keys. This context lets just the
            // one that holds the focus answer; a window-wide context would make the keys ambiguous
            // between them.
            closeKey->setContext(Qt::WidgetWithChildrenShortcut);
            connect(closeKey, &QShortcut::activated, sub_, &QMdiSubWindow::close);
            sub_->adjustSize();
            if (resizable()) content_->setMinimumSize(QSize(40, 30));
            top_ = sub_;
        } else {
            // The parent is the window this one serves, else the frame, else none when no frame
            // exists yet.
            QWidget* parent = over ? over : host_->frame() ? host_->frame()->topWidget() : nullptr;
            // Qt::Window keeps it a window of its own in spite of having a parent; without the
            // flag it would be drawn inside the parent.
            outer->setParent(parent, Qt::Window);
            if (over) outer->setWindowModality(Qt::WindowModal);
            content_->resize(client);
            if (chrome_) chrome_->adjustSize();
            if (resizable()) content_->setMinimumSize(QSize(40, 30));
            top_ = outer;
        }
        if (over) {
            // Above the window it serves, not where it sits inside the frame.
            const QRect under = over->frameGeometry();
            // The size stays and only the corner moves: over a window at (100, 80) this one opens
            // at (124, 104).
            top_->setGeometry(QRect(under.topLeft() + QPoint(24, 24), top_->size()));
        } else if (decl.x >= 0 && decl.y >= 0 && !(flags_ & TES_WF_CENTER)) {
            // A negative x or y means that no position was declared. Zero is a real position.
            top_->setGeometry(QRect(QPoint(units_.toPixelsX(decl.x), units_.toPixelsY(decl.y)), top_->size()));
        } else if (!sub_ && host_->frame() && host_->frame() != this && host_->frame()->topWidget()) {
            // No place of its own (or asked to be centred): over the middle
            // of the program's frame, not wherever the desktop puts it.
            const QRect frame = host_->frame()->topWidget()->geometry();
            // Half the window's size is taken off the frame's middle: with the middle at (500,
            // 400), a window of 300 by 200 starts at (350, 300). Sub-windows do not get here, so
            // the MDI area places those that declare no position.
            top_->setGeometry(QRect(frame.center() - QPoint(top_->width() / 2, top_->height() / 2), top_->size()));
        }
    }
    // The frame took none of the placing branches above, so its declared position is applied here,
    // with the size it already has.
    if (kind_ == TES_WK_FRAME && decl.x >= 0 && decl.y >= 0)
        top_->setGeometry(QRect(QPoint(units_.toPixelsX(decl.x), units_.toPixelsY(decl.y)), top_->size()));
    top_->setObjectName(name);
    if (content_ != top_) content_->setObjectName(name + "$CLIENT");
    top_->setWindowTitle(translated(title));
    // The declared title is kept beside the translated one, as makeRadio() does for its text, so
    // that the untranslated wording can still be read back.
    top_->setProperty(kDeclaredText, title);
    if (decl.icon && *decl.icon) {
        top_->setWindowIcon(QIcon(qs(decl.icon)));
    } else if (sub_ && host_->frame() && host_->frame()->topWidget()) {
        // A child without an icon of its own shows the program's (the
        // frame's), not the toolkit's.
        sub_->setWindowIcon(host_->frame()->topWidget()->windowIcon());
    }
    // For the frame both names mean the same widget; Qt keeps a filter object once per widget, so
    // its events do not arrive twice.
    top_->installEventFilter(this);
    content_->installEventFilter(this);
    // Order matters: a tab looks up its sheet, a radio its option and a menu entry its menu among
    // the controls already added, so the parent has to be declared before its children.
    for (int i = 0; i < decl.controlCount; ++i) addControl(decl.controls[i]);
}

WindowRecord::~WindowRecord() { destroy(); }

void WindowRecord::destroy() {
    // The flag makes a second call harmless, such as the one from the destructor after an explicit
    // destroy(). It also stops post() and postText() from queueing events and lets a close event
    // through the filter.
    if (closing_) return;
    closing_ = true;
    if (timer_) timer_->stop();
    if (sub_) {
        // Removing the sub-window takes it out of the area's list and leaves it without a parent,
        // so it has to be deleted explicitly below.
        if (QMdiArea* area = sub_->mdiArea()) area->removeSubWindow(sub_);
        sub_->hide();
        // Deletion waits for the event loop, so a signal or event of this window that is still
        // being handled finds its widgets alive. The content goes with the sub-window as its
        // child.
        sub_->deleteLater();
    } else if (top_) {
        top_->hide();
        top_->deleteLater();
    }
}

void WindowRecord::show() {
    // Works from the controls' positions, so it runs when the constructor has placed them.
    // Controls on tabs not shown are included, since it reads geometry and not visibility.
    arrangeKeyboard();
    if (chrome_ && resizable() && !sub_ && chrome_->layout()) {
        // The menu and status bars filled up after the window took its
        // size, squeezing the content: give it back its declared size.
        chrome_->layout()->activate();
        // Only missing size counts: content declared as 300 by 200 but squeezed to 300 by 157
        // lacks 0 by 43, and content that is already larger lacks nothing.
        const QSize lack = (clientSize_ - content_->size()).expandedTo(QSize(0, 0));
        if (lack != QSize(0, 0)) {
            top_->resize(top_->size() + lack);
            chrome_->layout()->activate();
        }
    }
    // Taken before the window can be maximized, because a resize of the content calls
    // applyAnchors().
    rememberLayout();
    applyVisibility();
    if (flags_ & TES_WF_MAXIMIZE)
        top_->showMaximized();
    else
        top_->show();
    // Has no effect on a window just shown maximized, so normal_ then keeps the last size it had
    // before.
    rememberNormal();
    if (sub_ && sub_->mdiArea()) {
        // consumeActivation() clears this mark and answers false once, so the activation caused by
        // the next line does not count as the user coming back to the window.
        suppressActivation_ = true;
        sub_->mdiArea()->setActiveSubWindow(sub_);
    } else {
        top_->activateWindow();
    }
}

// Gives null for an unknown field. The pointer stays good while further controls are added, since
// a std::map does not move its entries.
ControlRecord* WindowRecord::control(int field) {
    auto it = controls_.find(field);
    return it == controls_.end() ? nullptr : &it->second;
}

// A control's own widget, or a part of it that takes the focus for it (the
// table view inside a list control).
int WindowRecord::fieldOf(QObject* widget) const {
    // Climbs from the widget towards the content, and the nearest control on the way wins: the
    // view inside a list gives the list's field. Zero means "no control", which cannot clash
    // because addControl() refuses fields below 1.
    for (QObject* o = widget; o != nullptr && o != content_.data(); o = o->parent())
        for (const auto& [field, c] : controls_)
            if (c.widget == o) return field;
    return 0;
}

void WindowRecord::addStatusZones(QStatusBar* bar, const TesWindowDecl& decl, const QString& name) {
    for (int i = 0; i < decl.statusZoneCount; ++i) {
        auto* zone = new QLabel(bar);
        zone->setObjectName(name + "$ZONE" + QString::number(i + 1));
        // Without a table of widths the zone counts as -1 wide, and a width that is not positive
        // sets no minimum.
        int w = decl.statusZones ? decl.statusZones[i] : -1;
        if (w > 0) zone->setMinimumWidth(units_.toPixelsX(w));
        // The first zone stretches over the space left and is the one a temporary message covers,
        // as from showTip(). The permanent zones stay on the right and remain visible during a
        // message.
        if (i == 0)
            bar->addWidget(zone, 1);
        else
            bar->addPermanentWidget(zone);
        statusZones_.push_back(zone);
    }
}

void WindowRecord::placeWidget(QWidget* w, const TesControlDecl& d) {
    // The hint depends on the text and font the maker has set, so placing comes after making. It
    // replaces a width or height that is not declared, each on its own.
    QSize hint = w->sizeHint();
    int width = d.width > 0 ? units_.toPixelsX(d.width) : hint.width();
    int height = d.height > 0 ? units_.toPixelsY(d.height) : hint.height();
    w->setGeometry(units_.toPixelsX(d.x), units_.toPixelsY(d.y), width, height);
}

bool WindowRecord::addControl(const TesControlDecl& d) {
    // Field 0 stands for the window or for "no parent" elsewhere, so a control needs a positive
    // number. For a duplicate the first declaration stays and false is returned.
    if (d.field <= 0 || controls_.count(d.field)) return false;
    ControlRecord c;
    c.kind = d.kind;
    c.field = d.field;
    c.parent = d.parent;
    c.flags = d.flags;
    c.standard = d.standard;
    c.tip = translated(qs(d.tip));
    c.text = qs(d.text);
    c.hidden = (d.flags & TES_CF_HIDDEN) != 0;
    // Remembered so that a later font change for the whole window can refit the controls that took
    // their width from their text.
    c.naturalSize = d.width <= 0;
    // c is a local record that is copied into controls_ further down. The makers' signal handlers
    // therefore capture the field number and not the address of c.
    QWidget* w = makeWidget(d, c);
    // A maker also returns null when it made an action or a menu, or for a tab, which lives in its
    // sheet's bar. The control is refused only when there is nothing of that sort to record.
    if (!w && !c.action && !c.menu && c.kind != TES_CTL_TAB && c.kind != TES_CTL_SEPARATOR) return false;
    c.widget = w;
    if (w) {
        placeWidget(w, d);
        // The filter brings the control's focus, key and mouse events to eventFilter(), which
        // turns them into SELECTED, ALERTKEY and the rest.
        w->installEventFilter(this);
        if (d.flags & TES_CF_DISABLED) w->setEnabled(false);
        if (!c.tip.isEmpty()) w->setToolTip(c.tip);
    }
    if (c.action && (d.flags & TES_CF_DISABLED)) c.action->setEnabled(false);
    if (c.menu && (d.flags & TES_CF_DISABLED)) c.menu->setEnabled(false);
    controls_[d.field] = c;
    order_.push_back(d.field);
    // A child widget added to a window already on screen stays invisible until it is shown
    // explicitly. Before that, show() does it for all controls at once.
    if (top_ && top_->isVisible()) applyVisibility();
    return true;
}

// Each control kind has its maker; a kind without one makes no control. A
// maker marked for the content area needs the window's content widget (the
// frame has none: only its menus are made).
QWidget* WindowRecord::makeWidget(const TesControlDecl& d, ControlRecord& c) {
    struct Maker {
        QWidget* (WindowRecord::*make)(const TesControlDecl&, ControlRecord&, QWidget* parent);
        bool onContent;
    };
    static const std::map<int, Maker> makers = {
        {TES_CTL_PROMPT, {&WindowRecord::makePrompt, true}},
        {TES_CTL_ENTRY, {&WindowRecord::makeEntry, true}},
        {TES_CTL_BUTTON, {&WindowRecord::makeButton, true}},
        {TES_CTL_SHEET, {&WindowRecord::makeSheet, true}},
        {TES_CTL_TAB, {&WindowRecord::makeTab, false}},
        {TES_CTL_LIST, {&WindowRecord::makeList, true}},
        {TES_CTL_TEXT, {&WindowRecord::makeText, true}},
        {TES_CTL_SPIN, {&WindowRecord::makeSpin, true}},
        {TES_CTL_OPTION, {&WindowRecord::makeOption, true}},
        {TES_CTL_RADIO, {&WindowRecord::makeRadio, true}},
        {TES_CTL_CHECK, {&WindowRecord::makeCheck, true}},
        {TES_CTL_IMAGE, {&WindowRecord::makeImage, true}},
        {TES_CTL_STRING, {&WindowRecord::makeString, true}},
        {TES_CTL_GROUP, {&WindowRecord::makeGroup, true}},
        {TES_CTL_PROGRESS, {&WindowRecord::makeProgress, true}},
        {TES_CTL_MENU, {&WindowRecord::makeMenu, false}},
        {TES_CTL_ITEM, {&WindowRecord::makeMenuItem, false}},
        {TES_CTL_SEPARATOR, {&WindowRecord::makeMenuItem, false}},
    };
    auto it = makers.find(d.kind);
    if (it == makers.end()) return nullptr;
    // The frame passes no parent, so the makers marked for the content area stop at the next
    // check, while those for menus and tabs, which do not use the parent, still run.
    QWidget* parent = main_ ? nullptr : content_.data();
    if (it->second.onContent && !parent) return nullptr;
    return (this->*it->second.make)(d, c, parent);
}

QWidget* WindowRecord::makePrompt(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    // An '&' in the text becomes a working access key when arrangeKeyboard() gives the label a
    // buddy.
    return new QLabel(translated(c.text), parent);
}

QWidget* WindowRecord::makeEntry(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    auto* e = new QLineEdit(parent);
    e->setReadOnly(d.flags & TES_CF_READONLY);
    guardAnsiInput(e);
    if (int limit = entryLimit(d.format); limit > 0) e->setMaxLength(limit);
    if (QString mask = patternMask(d.format); !mask.isEmpty()) e->setInputMask(mask);
    // editingFinished comes on Enter and on each loss of focus, including one where the whole
    // window lost it. userLeft() filters those out, so ACCEPTED is posted when the user really
    // finishes the entry.
    connect(e, &QLineEdit::editingFinished, this, [this, field, e] {
        if (userLeft(e)) postText(TES_EV_ACCEPTED, field, e->text(), 0);
    });
    return e;
}

QWidget* WindowRecord::makeButton(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    auto* b = new QPushButton(translated(c.text), parent);
    // Whether a button is the default one is left to its declared flag; eventFilter() looks for
    // that button when Enter is pressed.
    b->setAutoDefault(false);
    if (d.flags & TES_CF_DEFAULT) b->setDefault(true);
    int standard = d.standard;
    // A button with a standard action is carried out by the host and posts no ACCEPTED from here;
    // other buttons leave the action to the procedure.
    connect(b, &QPushButton::clicked, this, [this, field, standard] {
        if (standard != TES_STD_NONE)
            host_->runStandard(standard, this);
        else
            post(TES_EV_ACCEPTED, field);
    });
    return b;
}

QWidget* WindowRecord::makeSheet(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    // The panel holds just the tab bar. The controls of the tabs are its siblings on the content
    // widget, which is why applyVisibility() has to show and hide them one by one.
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* tabs = new QTabBar(panel);
    tabs->setObjectName(QString::fromStdString(name_) + "$TABS" + QString::number(field));
    // The bar is reached with the Tab key, but a click on a tab does not take the focus from the
    // control that has it.
    tabs->setFocusPolicy(Qt::TabFocus);
    // More tabs than the sheet is wide: scroll arrows, whole tab texts.
    tabs->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    tabs->move(0, 0);
    c.tabs = tabs;
    connect(tabs, &QTabBar::currentChanged, this, [this, field](int index) { onTabChanged(field, index); });
    return panel;
}

QWidget* WindowRecord::makeTab(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    ControlRecord* sheet = control(d.parent);
    // A tab whose sheet has not been added before it gets no place in a bar.
    if (!sheet || !sheet->tabs) return nullptr;
    // The first tab added becomes the current one, which would emit currentChanged and queue tab
    // events for a change the user did not make.
    QSignalBlocker block(sheet->tabs);
    c.tabIndex = sheet->tabs->addTab(translated(c.text));
    sheet->tabs->setTabData(c.tabIndex, c.text);  // what procedures see
    if (!c.tip.isEmpty()) sheet->tabs->setTabToolTip(c.tabIndex, c.tip);
    const QSize hint = sheet->tabs->sizeHint();
    const int room = sheet->widget ? sheet->widget->width() : 0;
    // The bar is as wide as its tabs but no wider than the sheet: tabs needing 420 pixels in a
    // sheet of 300 get 300, and the scroll arrows reach the rest. The sheet already has its
    // declared width here because it was added first.
    sheet->tabs->resize(room > 0 ? std::min(hint.width(), room) : hint.width(), hint.height());
    return nullptr;
}

QWidget* WindowRecord::makeList(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    ListFormat format;
    parseListFormat(d.format ? d.format : "", format);
    auto* list = new ListControl(format, units_, parent);
    list->setScrollBarShown((d.flags & TES_CF_VSCROLL) != 0);
    // The list chooses the event code itself; this handler only adds the field and queues the
    // event.
    connect(list, &ListControl::request, this, [this, field](int ev, int value, int key, int ch) {
        post(ev, field, value, key, ch);
    });
    // Focus and keys go to the inner view and not to the list widget, so the view needs the filter
    // too. fieldOf() leads from it back to the list.
    list->view()->installEventFilter(this);
    return list;
}

QWidget* WindowRecord::makeText(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    // A missing format, or one that does not begin with a number, gives 0.
    auto* t = new TextControl(d.format ? std::atoi(d.format) : 0, parent);
    t->setReadOnly(d.flags & TES_CF_READONLY);
    connect(t, &TextControl::editingFinished, this, [this, field, t] {
        if (userLeft(t)) postText(TES_EV_ACCEPTED, field, t->value(), 0);
    });
    return t;
}

QWidget* WindowRecord::makeSpin(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    auto* s = new QSpinBox(parent);
    // These limits hold when the format names no valid range; the spin box's own default would
    // stop at 99.
    int low = 0, high = 999999;
    parseRange(d.format, low, high);
    s->setRange(low, high);
    connect(s, &QSpinBox::editingFinished, this, [this, field, s] {
        // The value goes out twice, as text and as a number, so the procedure can use either.
        if (userLeft(s)) postText(TES_EV_ACCEPTED, field, QString::number(s->value()), s->value());
    });
    return s;
}

QWidget* WindowRecord::makeOption(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    auto* box = new QGroupBox(translated(c.text), parent);
    // Without a title the box is drawn flat.
    box->setFlat(c.text.isEmpty());
    c.group = new QButtonGroup(box);
    QButtonGroup* group = c.group;
    // idClicked comes from a user's click and not from a button checked by the program, so setting
    // a radio in code posts no ACCEPTED.
    connect(group, &QButtonGroup::idClicked, this, [this, field, group](int id) {
        QAbstractButton* b = group->button(id);
        // The procedure gets the declared text and not the translated one, without its '&',
        // together with the radio's number.
        postText(TES_EV_ACCEPTED, field, b ? declaredText(b).remove('&') : QString(), id);
    });
    return box;
}

QWidget* WindowRecord::makeRadio(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    auto* r = new QRadioButton(translated(c.text), parent);
    r->setProperty(kDeclaredText, c.text);
    if (ControlRecord* option = control(d.parent); option && option->group) {
        // Radios are numbered from 1 in the order they are added: with two buttons in the group
        // the next one becomes 3. This number is the id the option's click handler reports.
        c.radioNumber = static_cast<int>(option->group->buttons().size()) + 1;
        option->group->addButton(r, c.radioNumber);
    }
    return r;
}

QWidget* WindowRecord::makeCheck(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    auto* b = new QCheckBox(translated(c.text), parent);
    // clicked, unlike toggled, is silent when the program changes the box, so only the user's own
    // click is reported.
    connect(b, &QCheckBox::clicked, this, [this, field](bool on) {
        postText(TES_EV_ACCEPTED, field, on ? "1" : "0", on ? 1 : 0);
    });
    return b;
}

QWidget* WindowRecord::makeImage(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    QWidget* w = nullptr;
    // In the scrolling form the picture is a label inside the scroll area, and widget and image
    // differ. Otherwise both are the same label.
    if (d.flags & TES_CF_VSCROLL) {
        auto* area = new QScrollArea(parent);
        c.image = new QLabel;
        area->setWidget(c.image);
        area->setAlignment(Qt::AlignCenter);
        if (d.flags & TES_CF_FIT) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w = area;
    } else {
        c.image = new QLabel(parent);
        c.image->setAlignment(Qt::AlignCenter);
        // With both sizes declared, loadImage() fits the picture into them. The scrolling form
        // leaves this size empty and shows the picture at its own size or fitted to the area's
        // width.
        if (d.width > 0 && d.height > 0)
            c.imageSize = QSize(units_.toPixelsX(d.width), units_.toPixelsY(d.height));
        w = c.image;
    }
    c.image->setObjectName(QString::fromStdString(name_) + "$IMAGE" + QString::number(field));
    // Clicks land on the label and not on the scroll area around it, so the label is watched as
    // well.
    c.image->installEventFilter(this);
    loadImage(c);
    return w;
}

QWidget* WindowRecord::makeString(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    // Shown as it stands: the text is not translated, and the plain format keeps markup in it from
    // being interpreted.
    auto* l = new QLabel(c.text, parent);
    l->setTextFormat(Qt::PlainText);
    QString align = qs(d.format).trimmed().toUpper();
    if (align == "C") l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (align == "R") l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QWidget* WindowRecord::makeGroup(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    auto* g = new QGroupBox(translated(c.text), parent);
    // The controls inside a group are siblings of the box and not its children. Lowering it keeps
    // it from covering those declared before it and taking their clicks.
    g->lower();
    return g;
}

QWidget* WindowRecord::makeProgress(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    auto* p = new QProgressBar(parent);
    int low = 0, high = 100;
    parseRange(d.format, low, high);
    p->setRange(low, high);
    // A new progress bar stands below its minimum and counts as not started; this puts it at the
    // beginning of its range.
    p->setValue(low);
    return p;
}

QWidget* WindowRecord::makeMenu(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    QMainWindow* bar = menuWindow();
    if (!bar) return nullptr;
    QMenu* menu = nullptr;
    // Parent 0 hangs the menu on the menu bar, another number inside a menu that was added
    // earlier. If neither fits, nothing is made and addControl() refuses the control.
    if (d.parent == 0) {
        menu = bar->menuBar()->addMenu(translated(c.text));
    } else if (ControlRecord* up = control(d.parent); up && up->menu) {
        menu = up->menu->addMenu(translated(c.text));
    } else {
        return nullptr;
    }
    menu->setObjectName(QString::fromStdString(name_) + "$MENU" + QString::number(field));
    menu->menuAction()->setStatusTip(c.tip);
    menu->setToolTipsVisible(false);
    c.menu = menu;
    // The action is the menu's title in its bar or parent menu. Storing it lets setHiddenControl()
    // and setEnabledControl() treat a menu like a command.
    c.action = menu->menuAction();
    // The list is rebuilt each time the menu opens, so windows opened, closed or renamed since
    // then show correctly.
    if (d.flags & TES_CF_WINDOWLIST)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refreshWindowList(menu); });
    return nullptr;
}

QWidget* WindowRecord::makeMenuItem(const TesControlDecl& d, ControlRecord& c, QWidget* parent) {
    const int field = d.field;
    ControlRecord* up = control(d.parent);
    QMenuBar* menuBar = d.parent == 0 && menuWindow() ? menuWindow()->menuBar() : nullptr;
    // After this check a missing menu bar means that the parent menu exists, which the lines below
    // rely on when they use up->menu.
    if (!menuBar && (!up || !up->menu)) return nullptr;
    if (d.kind == TES_CTL_SEPARATOR) {
        c.action = menuBar ? menuBar->addSeparator() : up->menu->addSeparator();
        return nullptr;
    }
    QAction* a = menuBar ? menuBar->addAction(translated(c.text)) : up->menu->addAction(translated(c.text));
    a->setStatusTip(c.tip);
    a->setObjectName(QString::fromStdString(name_) + "$ITEM" + QString::number(field));
    a->setCheckable((d.flags & TES_CF_CHECKABLE) != 0);
    // For a menu entry the format holds its shortcut in Qt's portable spelling, such as "Ctrl+S",
    // which does not depend on the user's language.
    if (d.format && *d.format) a->setShortcut(QKeySequence(QString::fromLatin1(d.format), QKeySequence::PortableText));
    int standard = d.standard;
    connect(a, &QAction::triggered, this, [this, field, standard] {
        if (standard != TES_STD_NONE)
            host_->runStandard(standard, this);
        else
            post(TES_EV_ACCEPTED, field);
    });
    c.action = a;
    return nullptr;
}

void WindowRecord::loadImage(ControlRecord& c) {
    if (!c.image) return;
    QPixmap pm = imageNamed(c.text);
    auto* area = qobject_cast<QScrollArea*>(c.widget.data());
    // Fitting to the width applies in resizable windows only; elsewhere the picture keeps its own
    // size inside the scroll area.
    const bool fit = (c.flags & TES_CF_FIT) && resizable();
    if (!pm.isNull() && fit && area) {
        // At the area's width, leaving room for the vertical scroll bar a
        // page taller than the area needs.
        const int width = area->width() - 2 * area->frameWidth() - area->verticalScrollBar()->sizeHint().width();
        // An area 420 wide with a frame of 1 and a bar of 16 leaves 402, so a page of 804 by 1000
        // is shown at 402 by 500. An area too narrow to leave room keeps the picture unscaled.
        if (width > 0) pm = pm.scaledToWidth(width, Qt::SmoothTransformation);
    } else if (!c.imageSize.isEmpty() && !pm.isNull()) {
        // The proportions are kept, so one side may fall short: a picture of 400 by 200 in a space
        // of 100 by 100 becomes 100 by 50, and the label centres it.
        pm = pm.scaled(c.imageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    c.image->setPixmap(pm);
    // The scroll area does not resize its widget, and its scroll range follows the label, so the
    // label has to take the picture's size.
    if (area) c.image->resize(pm.size());
}

// "face,points[,bold][,italic][,underline]"; a missing face or size keeps
// the window's.
void WindowRecord::setFont(int field, const QString& description) {
    // "Arial,10,bold" gives face, size and one style; ",12" changes the size alone. A size that is
    // missing or not a number reads as 0 and counts as not given.
    QStringList parts = description.split(',');
    QFont f = font_;
    QString face = parts.value(0).trimmed();
    int points = parts.value(1).trimmed().toInt();
    if (!face.isEmpty()) {
        QByteArray faceBytes = face.toUtf8();
        f = resolveFont(faceBytes.constData(), points > 0 ? points : font_.pointSize());
    } else if (points > 0) {
        f.setPointSize(points);
    }
    // Set explicitly, so that the styles not named are not inherited.
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    for (int i = 2; i < parts.size(); ++i) {
        QString style = parts[i].trimmed().toLower();
        if (style == "bold") f.setBold(true);
        if (style == "italic") f.setItalic(true);
        if (style == "underline") f.setUnderline(true);
    }
    // Field 0 sets the font of the whole window, which its controls inherit unless they have been
    // given one of their own. units_ does not change, so the declared positions stay.
    if (field == 0) {
        if (!content_) return;
        content_->setFont(f);
        for (auto& [n, c] : controls_) {
            if (c.tabs) c.tabs->resize(c.tabs->sizeHint());
            // Only controls without a declared width are refitted to the new font; the others keep
            // the size they have, and so do lists.
            if (c.widget && c.naturalSize && c.kind != TES_CTL_LIST) c.widget->resize(c.widget->sizeHint());
        }
        return;
    }
    ControlRecord* c = control(field);
    if (!c || !c->widget) return;
    c->widget->setFont(f);
    QRect g = c->widget->geometry();
    QSize hint = c->widget->sizeHint();
    // The control grows to fit the new font but does not shrink: one of 80 by 14 whose hint is 95
    // by 12 becomes 95 by 14.
    if (g.width() < hint.width() || g.height() < hint.height())
        c->widget->resize(std::max(g.width(), hint.width()), std::max(g.height(), hint.height()));
}

void WindowRecord::showTip(const QString& tip) {
    // The window's own status bar is used only if it has zones, since a window may have a main
    // window around it just for its menu.
    if (chrome_ && !statusZones_.empty())
        chrome_->statusBar()->showMessage(tip);
    else
        host_->showTip(tip);
}

bool WindowRecord::shownByTabs(const ControlRecord& c) const {
    int parent = c.parent;
    int guard = 0;
    // Climbs through the parents, so a sheet placed on another sheet's tab is shown only while
    // both tabs are current. A hidden parent hides what is under it. The limit of 64 steps ends
    // the walk if the declared parents form a circle.
    while (parent != 0 && guard++ < 64) {
        auto it = controls_.find(parent);
        // A parent that was never added cannot hide anything.
        if (it == controls_.end()) return true;
        const ControlRecord& p = it->second;
        if (p.hidden) return false;
        if (p.kind == TES_CTL_TAB) {
            auto sheet = controls_.find(p.parent);
            if (sheet != controls_.end() && sheet->second.tabs &&
                sheet->second.tabs->currentIndex() != p.tabIndex)
                return false;
        }
        parent = p.parent;
    }
    return true;
}

void WindowRecord::applyVisibility() {
    for (auto& [field, c] : controls_) {
        if (!c.widget) continue;
        // The hidden flag and the tab state are combined here on each call, so a control set
        // visible while its tab is in the background appears when that tab is chosen.
        bool shown = !c.hidden && shownByTabs(c);
        c.widget->setVisible(shown);
    }
}

void WindowRecord::onTabChanged(int field, int index) {
    // The controls are switched before the events are queued, so the procedure handles them with
    // the new tab already on screen.
    applyVisibility();
    ControlRecord* sheet = control(field);
    QString text = sheet && sheet->tabs ? sheet->tabs->tabData(index).toString() : QString();
    // The bar counts from 0 and the events from 1: the second tab has index 1 and is reported as
    // 2. The text is the declared one that makeTab() stored, without its '&'.
    postText(TES_EV_TABCHANGING, field, text.remove('&'), index + 1);
    post(TES_EV_NEWSELECTION, field, index + 1);
}

void WindowRecord::refreshWindowList(QMenu* menu) {
    // Takes out the separator and entries of the last opening before new ones are added. An entry
    // already deleted elsewhere reads as null and is skipped.
    for (auto& a : windowListActions_)
        if (a) {
            menu->removeAction(a);
            a->deleteLater();
        }
    windowListActions_.clear();
    QMdiArea* area = mdi_ ? mdi_.data() : host_->mdiArea();
    if (!area) return;
    QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) return;
    windowListActions_.push_back(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* s : subs) {
        ++n;
        // The first nine windows get their digit as access key, "&1 " to "&9 "; the tenth is plain
        // "10 ", since one key cannot stand for two digits.
        QString label = (n < 10 ? "&" + QString::number(n) + " " : QString::number(n) + " ") + s->windowTitle();
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        a->setChecked(s == area->activeSubWindow());
        // The window may be gone by the time its entry is chosen, so the handler holds a pointer
        // that turns null with it.
        QPointer<QMdiSubWindow> target(s);
        connect(a, &QAction::triggered, area, [area, target] {
            if (target) area->setActiveSubWindow(target);
        });
        windowListActions_.push_back(a);
    }
}

void WindowRecord::post(int code, int field, int value, int keyCode, int keyChar) {
    // Events are queued for the owner and not handled here. Once the window is closing, or if it
    // has no owner, they are dropped.
    if (closing_ || !owner_) return;
    Event e;
    e.window = id_;
    e.code = code;
    e.field = field;
    e.value = value;
    e.keyCode = keyCode;
    e.keyChar = keyChar;
    // Timer events take the call that skips one already waiting, so ticks do not pile up while the
    // procedure is busy. Other events are queued each time, as each stands for something that
    // happened.
    if (code == TES_EV_TIMER)
        owner_->queue.pushUnlessPending(std::move(e));
    else
        owner_->queue.push(std::move(e));
}

void WindowRecord::postText(int code, int field, const QString& text, int value) {
    if (closing_ || !owner_) return;
    Event e;
    e.window = id_;
    e.code = code;
    e.field = field;
    e.value = value;
    // Marks the text as present even when it is empty, so a cleared entry differs from an event
    // without text.
    e.hasText = true;
    e.text = toAnsi(text).toStdString();
    owner_->queue.push(std::move(e));
}

bool WindowRecord::userLeft(QObject* control) {
    // Answers one editingFinished signal. The filter sees the FocusOut before the control does and
    // marks the control in stayedIn_; the signal that follows finds the mark, gets false and
    // clears it, so the next real exit is accepted again.
    if (stayedIn_ != control) return true;
    stayedIn_ = nullptr;
    return false;
}

bool WindowRecord::consumeActivation() {
    // The first activation is the window opening and gives false; later ones give true and count
    // as a return. A marked activation gives false and uses up the mark.
    if (suppressActivation_) {
        suppressActivation_ = false;
        activatedOnce_ = true;
        return false;
    }
    bool again = activatedOnce_;
    activatedOnce_ = true;
    return again;
}

void WindowRecord::rememberNormal() {
    // While maximized or minimized the window keeps the last normal place, which placement() and
    // setMaximized() fall back on.
    if (!top_ || top_->isMaximized() || top_->isMinimized()) return;
    // Mixes two measures on purpose: the position is that of the outer window, the size that of
    // the content. For the frame it is the main window's own size. setPlacement() expects the same
    // pair.
    QSize size = main_ ? main_->size() : content_->size();
    normal_ = QRect(top_->geometry().topLeft(), size);
}

// Receives the events of the window, its content, the controls, the list views and the image
// labels before they do. Returning true ends the event here; the other cases pass it on after
// noting what they need.
bool WindowRecord::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Close:
        // Once destroy() has begun the close is let through, because the owner has already
        // decided.
        if (watched == top_ && !closing_) {
            // The owner decides: it gets CLOSEWINDOW and closes the window
            // itself when its loop ends. The frame asks every window.
            event->ignore();
            if (kind_ == TES_WK_FRAME)
                host_->frameCloseRequested();
            else
                post(TES_EV_CLOSEWINDOW, 0);
            return true;
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == top_ || watched == content_) rememberNormal();
        // The controls are laid out against the content, so its resize and not that of the outer
        // window moves them.
        if (watched == content_ && event->type() == QEvent::Resize) applyAnchors();
        break;
    case QEvent::WindowActivate:
        // Windows in the MDI area are left out here; their activation is reported through the
        // area's subWindowActivated signal.
        if (watched == top_ && !sub_ && consumeActivation()) post(TES_EV_GAINFOCUS, 0);
        break;
    case QEvent::FocusOut: {
        // The window lost the focus (a message box, a lookup over it, the
        // window made inactive under a window it opened): the user has not
        // left the entry, so its value is not "accepted" yet.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // quietFocusOut_ covers the loss setUsable() causes by disabling the window. The mark set
        // here is read by userLeft() when the control then signals that editing has finished.
        if (quietFocusOut_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            stayedIn_ = watched;
        break;
    }
    case QEvent::FocusIn:
        // Coming back clears a mark that no signal used up; otherwise it would swallow the next
        // real exit from that control.
        stayedIn_ = nullptr;
        focusByMouse_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        // Zero means that the widget belongs to no control, such as the window itself, and then
        // nothing is selected.
        if (int field = fieldOf(watched)) {
            ControlRecord* c = control(field);
            if (c && !c->tip.isEmpty()) showTip(c->tip);
            post(TES_EV_SELECTED, field);
        }
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            for (auto& [field, c] : controls_)
                if (c.image && c.image == watched) {
                    // A click on a disabled picture posts nothing but is still used up. For a
                    // scrolling picture the enabled state is that of the area around the label.
                    if (c.widget && c.widget->isEnabled()) post(TES_EV_ACCEPTED, field);
                    return true;
                }
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        int mods = 0;
        if (k->modifiers() & Qt::ControlModifier) mods |= TES_KEY_CTRL;
        if (k->modifiers() & Qt::ShiftModifier) mods |= TES_KEY_SHIFT;
        // The keypad's Enter is folded into Return and the modifiers are added as bits, so an
        // alert on Ctrl+Return also answers to Ctrl with the keypad's Enter.
        int key = (k->key() == Qt::Key_Enter ? Qt::Key_Return : k->key()) | mods;
        // Stands before the alerts below, so in these windows Escape closes even if it was also
        // set as an alert key.
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && kind_ != TES_WK_FRAME &&
            (!sub_ || !resizable())) {
            // Escape leaves a form, a dialog or a lookup as its close button
            // does: the owner gets CLOSEWINDOW (a form: cancelled; a lookup:
            // nothing chosen). The frame's resizable children (the lists a
            // user works in) stay open.
            post(TES_EV_CLOSEWINDOW, 0);
            return true;
        }
        auto windowAlerts = alerts_.find(0);
        // Alerts under field 0 belong to the whole window and work in whichever control has the
        // focus. The event names that control and carries the key with its modifier bits, and
        // character 0 for keys without text.
        if (windowAlerts != alerts_.end() && windowAlerts->second.count(key)) {
            QString t = k->text();
            post(TES_EV_ALERTKEY, fieldOf(watched), 0, key, t.isEmpty() ? 0 : t.at(0).unicode());
            return true;
        }
        // A list that alerted the key takes it itself: Enter on a result
        // opens that result rather than pressing the default button.
        if (const int field = fieldOf(watched)) {
            const ControlRecord* c = control(field);
            const auto own = alerts_.find(field);
            // Returning false hands the key to the list's view, before the search for a default
            // button can take it.
            if (c && qobject_cast<ListControl*>(c->widget.data()) && own != alerts_.end() && own->second.count(key))
                return false;
        }
        // Enter presses the default button, except in a multi-line text,
        // where it starts a new line.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier) &&
            !qobject_cast<TextControl*>(watched)) {
            for (auto& [field, c] : controls_) {
                auto* b = qobject_cast<QPushButton*>(c.widget.data());
                // Hidden and disabled buttons are passed over, so a default button on a background
                // tab does not react.
                if (b && b->isDefault() && b->isEnabled() && b->isVisible()) {
                    // A click made by code leaves the focus in the entry, so its value would not
                    // be reported. Signalling first puts the entry's ACCEPTED into the queue ahead
                    // of the button's.
                    if (auto* e = qobject_cast<QLineEdit*>(watched)) emit e->editingFinished();
                    b->click();
                    return true;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowRecord::setAlert(int field, int key) {
    alerts_[field].insert(key);
    // A list checks its keys itself and gets its full set again with each addition. Field 0 finds
    // no control; its keys are looked up in eventFilter().
    if (ControlRecord* c = control(field))
        if (auto* list = qobject_cast<ListControl*>(c->widget.data())) list->setAlertKeys(alerts_[field]);
}

void WindowRecord::setUsable(bool usable) {
    // In the frame just the menu bar is switched, since disabling the main window would disable
    // the child windows inside it too.
    if (main_) {
        if (main_->menuBar()) main_->menuBar()->setEnabled(usable);
        return;
    }
    if (!top_) return;
    // Disabling a window takes the focus out of it, and enabling it again
    // would put it on the first control (a tab bar): it goes back where it was.
    if (!usable) {
        QWidget* focus = QApplication::focusWidget();
        // Has to be noted before the window is disabled, because disabling moves the focus away.
        if (focus && top_->isAncestorOf(focus)) focusBeforeUnusable_ = focus;
        // The FocusOut arrives while setEnabled() is still running, so the flag needs to be set
        // around that call alone. It keeps a half-typed entry from being accepted.
        quietFocusOut_ = true;
        top_->setEnabled(false);
        quietFocusOut_ = false;
        return;
    }
    top_->setEnabled(true);
    // The control may have been deleted, hidden or disabled in the meantime; then the focus stays
    // where enabling put it.
    if (QWidget* focus = focusBeforeUnusable_.data(); focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    focusBeforeUnusable_ = nullptr;
}

void WindowRecord::setWaitCursor(bool wait) {
    if (!top_) return;
    if (wait)
        top_->setCursor(Qt::WaitCursor);
    else
        top_->unsetCursor();
}

void WindowRecord::setEnabledControl(int field, bool enabled) {
    ControlRecord* c = control(field);
    if (!c) return;
    if (c->widget) c->widget->setEnabled(enabled);
    if (c->action) c->action->setEnabled(enabled);
    // A tab has no widget of its own, so its state is set on the sheet's bar.
    if (c->kind == TES_CTL_TAB)
        if (ControlRecord* sheet = control(c->parent); sheet && sheet->tabs)
            sheet->tabs->setTabEnabled(c->tabIndex, enabled);
}

void WindowRecord::setHiddenControl(int field, bool hidden) {
    ControlRecord* c = control(field);
    if (!c) return;
    // Only the wish is stored here. applyVisibility() at the end weighs it against the current
    // tab, and a hidden parent hides its children there too.
    c->hidden = hidden;
    if (c->action) c->action->setVisible(!hidden);
    if (c->kind == TES_CTL_TAB)
        if (ControlRecord* sheet = control(c->parent); sheet && sheet->tabs)
            sheet->tabs->setTabVisible(c->tabIndex, !hidden);
    applyVisibility();
}

void WindowRecord::selectControl(int field) {
    ControlRecord* c = control(field);
    if (!c) return;
    // For a tab, selecting means bringing it to the front. If that changes the current tab,
    // onTabChanged() posts the events; no SELECTED comes from here.
    if (c->kind == TES_CTL_TAB) {
        if (ControlRecord* sheet = control(c->parent); sheet && sheet->tabs)
            sheet->tabs->setCurrentIndex(c->tabIndex);
        return;
    }
    if (!c->widget) return;
    if (sub_ && sub_->mdiArea()) {
        // The mark is set only if the window is about to become active. Set on a window that
        // already is, it would stay and swallow the user's next real return.
        suppressActivation_ = sub_->mdiArea()->activeSubWindow() != sub_;
        sub_->mdiArea()->setActiveSubWindow(sub_);
    }
    QWidget* w = c->widget;
    // A prompt cannot take input, so the control it labels is selected in its place, and fieldOf()
    // reports that control's field.
    if (QWidget* buddy = c->kind == TES_CTL_PROMPT ? static_cast<QLabel*>(w)->buddy() : nullptr) w = buddy;
    if (w->hasFocus()) {
        // Already there: the procedure still learns that it is selected.
        post(TES_EV_SELECTED, fieldOf(w));
    } else {
        w->setFocus(Qt::OtherFocusReason);
        // When the focus arrives, eventFilter() has already posted SELECTED on FocusIn. If it
        // cannot be taken now, for instance because the window is not active, the event is posted
        // here.
        if (!w->hasFocus()) post(TES_EV_SELECTED, fieldOf(w));
    }
}

bool WindowRecord::maximized() const { return top_ && top_->isMaximized(); }

void WindowRecord::setMaximized(bool on) {
    if (!top_ || maximized() == on) return;
    if (on) {
        // Taken while the window still has its normal size, which is the size to return to.
        rememberNormal();
        top_->showMaximized();
    } else {
        top_->showNormal();
        // normal_ is in pixels and setPlacement() takes dialog units, so the values are converted
        // first. With nothing remembered, the size showNormal() chose stays.
        if (normal_.isValid()) setPlacement(QRect(units_.fromPixelsX(normal_.x()), units_.fromPixelsY(normal_.y()),
                                                  units_.fromPixelsX(normal_.width()),
                                                  units_.fromPixelsY(normal_.height())));
    }
}

QRect WindowRecord::placement() const {
    // A maximized or minimized window reports the normal place it would return to and not what it
    // covers now. The result is in dialog units.
    QRect px = normal_;
    if (top_ && !top_->isMaximized() && !top_->isMinimized())
        px = QRect(top_->geometry().topLeft(), main_ ? main_->size() : content_->size());
    return QRect(units_.fromPixelsX(px.x()), units_.fromPixelsY(px.y()), units_.fromPixelsX(px.width()),
                 units_.fromPixelsY(px.height()));
}

void WindowRecord::setPlacement(const QRect& u) {
    if (!top_) return;
    QPoint pos(units_.toPixelsX(u.x()), units_.toPixelsY(u.y()));
    QSize size(units_.toPixelsX(u.width()), units_.toPixelsY(u.height()));
    // A window of fixed size is only moved, and the size asked for is ignored.
    if (!resizable()) size = main_ ? main_->size() : content_->size();
    if (main_) {
        main_->setGeometry(QRect(pos, size));
    } else if (sub_) {
        // The size given is the content's, so what surrounds it is added back: a sub-window of 312
        // by 238 around content of 300 by 200 adds 12 by 38.
        sub_->setGeometry(QRect(pos, size + (sub_->size() - content_->size())));
    } else if (chrome_) {
        // The difference here is the room taken by the menu and status bars. A fixed window keeps
        // its outer size as it is.
        QSize outer = resizable() ? size + (chrome_->size() - content_->size()) : chrome_->size();
        chrome_->setGeometry(QRect(pos, outer));
    } else {
        content_->setGeometry(QRect(pos, size));
    }
    rememberNormal();
}

}  // namespace tsrun
