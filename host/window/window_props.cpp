// Values and properties of a window's controls, as text.
#include "gui_host.h"
#include "list_control.h"
#include "window_text.h"
#include "text_control.h"
#include "window_object.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <map>

namespace tsrun {
namespace {

// Text that isn't a whole number gives 0, so "12a" and an empty string both read as 0. setValue
// relies on this to tell a number from a caption.
int toInt(const QString& s) { return s.trimmed().toInt(); }
// Empty text, blanks and "0" with or without blanks around it are false; other text is true, even
// "00" or "no".
bool toBool(const QString& s) {
    QString t = s.trimmed();
    return !t.isEmpty() && t != "0";
}

}  // namespace

// Writes the value into the widget that the control's kind calls for. An unknown field is ignored,
// and so is a widget that is gone, since the QPointer is then null and the cast fails. Kinds
// without a case of their own take the value as their caption.
void WindowRecord::setValue(int field, const QString& v) {
    ControlRecord* c = control(field);
    if (!c) return;
    QWidget* w = c->widget;
    switch (c->kind) {
    case TES_CTL_ENTRY:
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(v);
            // A value written by the program counts as untouched by the user; displayValue reads
            // this flag to see whether anything has been typed.
            e->setModified(false);
        }
        break;
    case TES_CTL_TEXT:
        if (auto* t = qobject_cast<TextControl*>(w)) t->setValue(v);
        break;
    case TES_CTL_CHECK:
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(toBool(v));
        break;
    case TES_CTL_ITEM:
        if (c->action && c->action->isCheckable()) c->action->setChecked(toBool(v));
        break;
    case TES_CTL_OPTION:
        if (c->group) {
            // The value may be a radio's number or its caption. With radios 1 to 3, "2" finds its
            // button at once, while "Monthly" reads as 0, finds no button by number and goes on to
            // the caption search. That search ignores case and the & of access keys, and compares
            // the declared caption, so it works whatever language is shown. Without a match the
            // choice stays as it was.
            QAbstractButton* chosen = c->group->button(toInt(v));
            if (!chosen)
                for (QAbstractButton* b : c->group->buttons())
                    if (declaredText(b).remove('&').compare(v.trimmed(), Qt::CaseInsensitive) == 0) chosen = b;
            if (chosen) chosen->setChecked(true);
        }
        break;
    case TES_CTL_SPIN:
        // The spin box brings a number outside its range to the nearest limit, so value may give
        // back something other than what was set.
        if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(toInt(v));
        break;
    case TES_CTL_PROGRESS:
        if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(toInt(v));
        break;
    case TES_CTL_SHEET:
        if (c->tabs) {
            // Tabs count from 1 for the program and from 0 in the tab bar: "2" gives index 1. A
            // caption reads as 0 and gives -1, which starts the search through the tab data, where
            // the untranslated captions are kept. A number past the last tab fails the range check
            // below and changes nothing.
            int index = toInt(v) - 1;
            if (index < 0)
                for (int i = 0; i < c->tabs->count(); ++i)
                    if (c->tabs->tabData(i).toString().remove('&').compare(v.trimmed(), Qt::CaseInsensitive) == 0) index = i;
            if (index >= 0 && index < c->tabs->count()) {
                // With its signals blocked the tab bar doesn't report the switch, so the program's
                // own choice isn't taken for a user's click. For the same reason the visibility of
                // the controls has to be brought up to date here by hand.
                QSignalBlocker block(c->tabs);
                c->tabs->setCurrentIndex(index);
                applyVisibility();
            }
        }
        break;
    case TES_CTL_LIST:
        if (auto* l = qobject_cast<ListControl*>(w)) l->setSelectedRow(toInt(v));
        break;
    default:
        // This doesn't loop back: the text setter changes the caption directly and doesn't call
        // setValue.
        setProperty(field, TES_PROP_TEXT, v);
        break;
    }
}

void WindowRecord::displayValue(int field, const QString& v) {
    ControlRecord* c = control(field);
    auto* e = c && c->kind == TES_CTL_ENTRY ? qobject_cast<QLineEdit*>(c->widget.data()) : nullptr;
    // Has to be worked out before setValue, which replaces the text and clears the modified flag.
    // When the text is already v, nothing is selected.
    const bool entering = e && e->hasFocus() && !e->isModified() && e->text() != v;
    setValue(field, v);
    if (entering) e->selectAll();
}

// Leaves out controls hidden by the program and those whose tab isn't in front, but keeps disabled
// ones. Each number in order_ must have a record in controls_, as at() throws otherwise.
std::vector<int> WindowRecord::inputFields() const {
    std::vector<int> out;
    for (int field : order_) {
        const ControlRecord& c = controls_.at(field);
        bool input = c.kind == TES_CTL_ENTRY || c.kind == TES_CTL_SPIN || c.kind == TES_CTL_CHECK ||
                     c.kind == TES_CTL_OPTION || c.kind == TES_CTL_TEXT;
        if (input && !c.hidden && shownByTabs(c)) out.push_back(field);
    }
    return out;
}

// The counterpart of setValue, read from the live widget. An unknown field, a widget that is gone
// or a menu item that can't be checked gives an empty string, which a caller can tell from "0".
QString WindowRecord::value(int field) const {
    auto it = controls_.find(field);
    if (it == controls_.end()) return {};
    const ControlRecord& c = it->second;
    QWidget* w = c.widget;
    switch (c.kind) {
    case TES_CTL_ENTRY:
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        break;
    case TES_CTL_TEXT:
        if (auto* t = qobject_cast<TextControl*>(w)) return t->value();
        break;
    case TES_CTL_CHECK:
        if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? "1" : "0";
        break;
    case TES_CTL_ITEM:
        if (c.action && c.action->isCheckable()) return c.action->isChecked() ? "1" : "0";
        break;
    case TES_CTL_OPTION:
        // Qt gives -1 when no radio is checked; the program sees 0 for that, and otherwise the
        // number setValue accepts.
        return c.group ? QString::number(std::max(0, c.group->checkedId())) : "0";
    case TES_CTL_SPIN:
        if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
        break;
    case TES_CTL_PROGRESS:
        if (auto* p = qobject_cast<QProgressBar*>(w)) return QString::number(p->value());
        break;
    case TES_CTL_SHEET:
        // Back to counting from 1; a sheet without a current tab has index -1 and so gives 0.
        return c.tabs ? QString::number(c.tabs->currentIndex() + 1) : "0";
    case TES_CTL_LIST:
        if (auto* l = qobject_cast<ListControl*>(w)) return QString::number(l->selectedRow());
        break;
    default:
        return property(field, TES_PROP_TEXT);
    }
    return {};
}

// Setting a property is one setter per property, in two tables: the
// window's own properties (field 0; a status zone by its number) and a
// control's. A property without a setter in its table changes nothing.
void WindowRecord::setProperty(int field, int prop, const QString& v) {
    using Setter = void (WindowRecord::*)(int field, int prop, const QString& value);
    // Built on the first call and shared by all windows. The same property can stand in both
    // tables with different setters: the text is the title for a window and the caption for a
    // control. Properties that property() can read but neither table holds, such as TES_PROP_ROWS
    // or TES_PROP_FOCUS, are read-only.
    static const std::map<int, Setter> windowSetters = {
        {TES_PROP_TEXT, &WindowRecord::setWindowTitleProperty},
        {TES_PROP_MAXIMIZED, &WindowRecord::setWindowMaximizedProperty},
        {TES_PROP_XPOS, &WindowRecord::setWindowPlacementProperty},
        {TES_PROP_YPOS, &WindowRecord::setWindowPlacementProperty},
        {TES_PROP_WIDTH, &WindowRecord::setWindowPlacementProperty},
        {TES_PROP_HEIGHT, &WindowRecord::setWindowPlacementProperty},
        {TES_PROP_STATUS, &WindowRecord::setStatusZoneProperty},
        {TES_PROP_TIMER, &WindowRecord::setTimerProperty},
        {TES_PROP_FONT, &WindowRecord::setFontProperty},
    };
    static const std::map<int, Setter> controlSetters = {
        {TES_PROP_TEXT, &WindowRecord::setControlTextProperty},
        {TES_PROP_VALUE, &WindowRecord::setValueProperty},
        {TES_PROP_SELECTED, &WindowRecord::setValueProperty},
        {TES_PROP_THUMB, &WindowRecord::setListProperty},
        {TES_PROP_VSCROLL, &WindowRecord::setListProperty},
        {TES_PROP_COLUMNS, &WindowRecord::setListProperty},
        {TES_PROP_ENABLED, &WindowRecord::setEnabledProperty},
        {TES_PROP_HIDDEN, &WindowRecord::setHiddenProperty},
        {TES_PROP_DEFAULT, &WindowRecord::setDefaultProperty},
        {TES_PROP_FONT, &WindowRecord::setFontProperty},
        {TES_PROP_TIP, &WindowRecord::setTipProperty},
        {TES_PROP_XPOS, &WindowRecord::setControlGeometryProperty},
        {TES_PROP_YPOS, &WindowRecord::setControlGeometryProperty},
        {TES_PROP_WIDTH, &WindowRecord::setControlGeometryProperty},
        {TES_PROP_HEIGHT, &WindowRecord::setControlGeometryProperty},
    };
    // For a status text the field is a zone number, not a control, so it must go to the window's
    // table even when it isn't 0.
    const bool ofWindow = field == 0 || prop == TES_PROP_STATUS;
    // Several control setters use the result of control(field) without testing it, so they depend
    // on this check and shouldn't be called around it.
    if (!ofWindow && !control(field)) return;
    const auto& setters = ofWindow ? windowSetters : controlSetters;
    if (auto it = setters.find(prop); it != setters.end()) (this->*it->second)(field, prop, v);
}

void WindowRecord::setWindowTitleProperty(int, int, const QString& v) {
    if (!top_) return;
    top_->setWindowTitle(translated(v));
    // The untranslated title is kept on the widget, as property() answers with it rather than with
    // the translated one on screen.
    top_->setProperty(kDeclaredText, v);
}

void WindowRecord::setWindowMaximizedProperty(int, int, const QString& v) { setMaximized(toBool(v)); }

// Reads the whole placement, changes one part and sets it again. Moving keeps the size: x 10 and
// width 200, with the x position set to 30, give x 30 and width still 200.
void WindowRecord::setWindowPlacementProperty(int, int prop, const QString& v) {
    QRect r = placement();
    int n = toInt(v);
    if (prop == TES_PROP_XPOS) r.moveLeft(n);
    if (prop == TES_PROP_YPOS) r.moveTop(n);
    if (prop == TES_PROP_WIDTH) r.setWidth(n);
    if (prop == TES_PROP_HEIGHT) r.setHeight(n);
    setPlacement(r);
}

void WindowRecord::setStatusZoneProperty(int field, int, const QString& v) {
    // A window with a main window or zones of its own writes there; others write to the frame's
    // status bar. property() makes the same choice, so a text is read back from where it was
    // written.
    WindowRecord* frame = main_ || !statusZones_.empty() ? this : host_->frame();
    if (!frame) return;
    if (field >= 1 && field <= static_cast<int>(frame->statusZones_.size()))
        if (auto* zone = qobject_cast<QLabel*>(frame->statusZones_[field - 1].data())) zone->setText(v);
    // Zone 1 lies under the tips: a tip shown now would hide the new text
    // until the focus or the mouse moves on.
    if (field == 1)
        if (QMainWindow* bar = frame->main_ ? frame->main_.data() : frame->chrome_.data()) bar->statusBar()->clearMessage();
}

void WindowRecord::setTimerProperty(int, int, const QString& v) {
    // The period is in hundredths of a second: 50 starts a timer of 500 ms. Zero, a negative
    // number or unreadable text stops it. The timer is made once, as a child of this window, and
    // used again, so the signal is connected a single time; setting a period while it runs starts
    // the count afresh.
    timerPeriod_ = std::max(0, toInt(v));
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { post(TES_EV_TIMER, 0); });
    }
    if (timerPeriod_ > 0)
        timer_->start(timerPeriod_ * 10);
    else
        timer_->stop();
}

// Field 0: the window's font, which its controls take; else one control's.
void WindowRecord::setFontProperty(int field, int, const QString& v) { setFont(field, v); }

// The order of the tests matters: tabs and menu items are settled before any widget is looked at,
// and an image before the QLabel test, which would show its text instead of loading the picture.
void WindowRecord::setControlTextProperty(int field, int, const QString& v) {
    ControlRecord* c = control(field);
    QWidget* w = c->widget;
    c->text = v;
    if (c->kind == TES_CTL_TAB) {
        // A tab's caption is drawn by its sheet's tab bar, so it is set through the parent's
        // record. The tab data takes the untranslated caption, which setValue compares when a tab
        // is chosen by name.
        if (ControlRecord* sheet = control(c->parent); sheet && sheet->tabs) {
            sheet->tabs->setTabText(c->tabIndex, translated(v));
            sheet->tabs->setTabData(c->tabIndex, v);
        }
    } else if (c->action) {
        c->action->setText(translated(v));
    } else if (c->kind == TES_CTL_IMAGE) {
        loadImage(*c);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(v);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(translated(v));
        b->setProperty(kDeclaredText, v);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(translated(v));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(v);
    } else if (auto* t = qobject_cast<TextControl*>(w)) {
        t->setValue(v);
    }
}

void WindowRecord::setValueProperty(int field, int, const QString& v) { setValue(field, v); }

// Fields that aren't lists are ignored, as the cast gives null.
void WindowRecord::setListProperty(int field, int prop, const QString& v) {
    auto* l = qobject_cast<ListControl*>(control(field)->widget);
    if (!l) return;
    if (prop == TES_PROP_THUMB) l->setThumb(toInt(v));
    if (prop == TES_PROP_VSCROLL) l->setScrollBarShown(toBool(v));
    if (prop == TES_PROP_COLUMNS) l->setColumnWidthsText(v.toStdString());
}

void WindowRecord::setEnabledProperty(int field, int, const QString& v) { setEnabledControl(field, toBool(v)); }

void WindowRecord::setHiddenProperty(int field, int, const QString& v) { setHiddenControl(field, toBool(v)); }

void WindowRecord::setDefaultProperty(int field, int, const QString& v) {
    if (auto* b = qobject_cast<QPushButton*>(control(field)->widget)) b->setDefault(toBool(v));
}

// A menu item shows its tip through the action's status tip, a widget through a tooltip; the
// record's copy is what property() returns.
void WindowRecord::setTipProperty(int field, int, const QString& v) {
    ControlRecord* c = control(field);
    c->tip = v;
    if (c->action) c->action->setStatusTip(v);
    if (c->widget) c->widget->setToolTip(v);
}

// Only the changed side is converted from dialog units; the other three keep their exact pixels,
// so setting one doesn't round the rest. Positions are relative to the parent widget.
void WindowRecord::setControlGeometryProperty(int field, int prop, const QString& v) {
    QWidget* w = control(field)->widget;
    if (!w) return;
    QRect g = w->geometry();
    int n = toInt(v);
    if (prop == TES_PROP_XPOS) g.moveLeft(units_.toPixelsX(n));
    if (prop == TES_PROP_YPOS) g.moveTop(units_.toPixelsY(n));
    if (prop == TES_PROP_WIDTH) g.setWidth(units_.toPixelsX(n));
    if (prop == TES_PROP_HEIGHT) g.setHeight(units_.toPixelsY(n));
    w->setGeometry(g);
}

// Values come back in the form the setters take, with "1" and "0" for yes and no. An unknown field
// or property gives an empty string.
QString WindowRecord::property(int field, int prop) const {
    if (field == 0 || prop == TES_PROP_STATUS) {
        QRect r = placement();
        switch (prop) {
        case TES_PROP_TEXT: return top_ ? top_->property(kDeclaredText).toString() : QString();
        case TES_PROP_MAXIMIZED: return maximized() ? "1" : "0";
        case TES_PROP_RESIZABLE: return resizable() ? "1" : "0";
        case TES_PROP_XPOS: return QString::number(r.x());
        case TES_PROP_YPOS: return QString::number(r.y());
        case TES_PROP_WIDTH: return QString::number(r.width());
        case TES_PROP_HEIGHT: return QString::number(r.height());
        case TES_PROP_TIMER: return QString::number(timerPeriod_);
        case TES_PROP_STATUS: {
            const WindowRecord* frame = main_ || !statusZones_.empty() ? this : host_->frame();
            if (frame && field >= 1 && field <= static_cast<int>(frame->statusZones_.size()))
                if (auto* zone = qobject_cast<QLabel*>(frame->statusZones_[field - 1].data())) return zone->text();
            return {};
        }
        case TES_PROP_MOUSEFOCUS: return focusByMouse_ ? "1" : "0";
        case TES_PROP_FOCUS: {
            QWidget* f = QApplication::focusWidget();
            // Gives 0 when nothing has the focus or when it lies outside this window's content,
            // for example in another window.
            return QString::number(f && content_ && content_->isAncestorOf(f) ? fieldOf(f) : 0);
        }
        default: return {};
        }
    }
    auto it = controls_.find(field);
    if (it == controls_.end()) return {};
    const ControlRecord& c = it->second;
    QWidget* w = c.widget;
    auto* list = qobject_cast<ListControl*>(w);
    switch (prop) {
    case TES_PROP_TEXT:
        return c.text;  // as declared or set, whatever the language shown
    case TES_PROP_VALUE:
    // For kinds without a value of their own, value() comes back here for TES_PROP_TEXT, which is
    // answered from the record, so the two calls end there.
    case TES_PROP_SELECTED: return value(field);
    case TES_PROP_ITEMS: return list ? QString::number(list->visibleRows()) : "0";
    case TES_PROP_ROWS: return list ? QString::number(list->rowCount()) : "0";
    case TES_PROP_THUMB: return list ? QString::number(list->thumb()) : "0";
    case TES_PROP_VSCROLL: return list && list->scrollBarShown() ? "1" : "0";
    case TES_PROP_COLUMNS: return list ? QString::fromStdString(list->columnWidthsText()) : QString();
    case TES_PROP_ENABLED:
        if (c.action) return c.action->isEnabled() ? "1" : "0";
        // A widget inside a disabled parent also reads as disabled, even if it wasn't disabled
        // itself.
        return w && w->isEnabled() ? "1" : "0";
    // Tells what the program asked for, not what is on screen: a control on a tab that isn't in
    // front can still give "0".
    case TES_PROP_HIDDEN: return c.hidden ? "1" : "0";
    case TES_PROP_TIP: return c.tip;
    case TES_PROP_DEFAULT: {
        auto* b = qobject_cast<QPushButton*>(w);
        return b && b->isDefault() ? "1" : "0";
    }
    // Read from the widget's present place, so a control that has been moved or resized gives its
    // current figures, rounded to dialog units.
    case TES_PROP_XPOS: return w ? QString::number(units_.fromPixelsX(w->x())) : "0";
    case TES_PROP_YPOS: return w ? QString::number(units_.fromPixelsY(w->y())) : "0";
    case TES_PROP_WIDTH: return w ? QString::number(units_.fromPixelsX(w->width())) : "0";
    case TES_PROP_HEIGHT: return w ? QString::number(units_.fromPixelsY(w->height())) : "0";
    default: return {};
    }
}

}  // namespace tsrun
