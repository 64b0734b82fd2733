// The list control on a table view: the view and its cell painting, keys,
// wheel, mouse and the thumb scroll bar.
#include "list_control.h"

#include "list_header.h"
#include "tsrun_window.h"
#include "window_text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tsrun {
namespace {

// The table view of a list control: its input goes to the control, which
// turns it into requests; the view itself never moves through its rows.
class ListView : public QTableView {
public:
    ListView(ListControl* control) : QTableView(control), control_(control) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // An ignored key goes on to the parent control, whose keyPressEvent asks handleKey again,
        // gets the same refusal and leaves the key to QWidget.
        if (!control_->handleKey(e)) e->ignore();
    }
    void wheelEvent(QWheelEvent* e) override { control_->handleWheel(e); }
    // The position is in viewport coordinates, as indexAt in the handlers expects.
    void mousePressEvent(QMouseEvent* e) override { control_->handleMousePress(e, e->position().toPoint()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        control_->handleDoubleClick(e, e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }  // no drag selection
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    ListControl* control_;
};

// Paints a cell by the list's rule for texts wider than their column, and
// the column's right border where the format asks for one.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(ListControl* control) : QStyledItemDelegate(control), control_(control) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text removed the style draws just the background and the selection; the text
        // follows below by the rule of layoutCell. Left in, it would be drawn twice.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const int column = index.column() + 1;
        ListControl::ShownCell cell = control_->layoutCell(opt.rect, column, text, opt.fontMetrics);
        const bool selected = opt.state & QStyle::State_Selected;
        // Disabled is tested first, so a disabled list in the active window still gets the
        // disabled colours.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(cell.box, cell.align | Qt::AlignVCenter, cell.text);
        const ListFormat& format = control_->format();
        const ListColumn& col = format.columns[static_cast<size_t>(index.column())];
        bool border = col.rightBorder;
        if (col.group >= 0) {
            const ListGroup& g = format.groups[static_cast<size_t>(col.group)];
            // A group's border belongs to its last column: a group with first 2 and count 3 has it
            // at index 4.
            border = border || (g.rightBorder && index.column() == g.first + g.count - 1);
        }
        if (border) {
            painter->setPen(opt.palette.color(group, QPalette::Mid));
            painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        }
        // Gives back the pen, which the view uses again for the next cell.
        painter->restore();
    }

private:
    ListControl* control_;
};

}  // namespace

// The header is built on the view, so view_ must be initialised before header_. The columns are
// fitted after the model is set, because the header has no sections to size until then.
ListControl::ListControl(const ListFormat& format, const DialogUnits& units, QWidget* parent)
    : QWidget(parent),
      units_(units),
      model_(new ListModel(format, this)),
      view_(new ListView(this)),
      header_(new ListHeader(format, view_)),
      bar_(new QScrollBar(Qt::Vertical, this)) {
    view_->setHorizontalHeader(header_);
    view_->setModel(model_);
    view_->setItemDelegate(new CellDelegate(this));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list instead of stepping through its cells.
    view_->setTabKeyNavigation(false);
    // Making a cell current would otherwise scroll the view to it.
    view_->setAutoScroll(false);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    // The view's own bar would show the place within the loaded rows alone; bar_ shows the
    // position that the procedure sets.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    bool anyHeader = false;
    for (size_t i = 0; i < format.columns.size(); ++i) {
        const ListColumn& c = format.columns[i];
        anyHeader = anyHeader || !c.header.empty();
        const int section = static_cast<int>(i);
        header_->setSectionResizeMode(section, c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    header_->setMinimumSectionSize(4);
    fitColumns(true);
    if (!anyHeader) header_->hide();
    connect(header_, &QHeaderView::sectionClicked, this,
            [this](int section) { emit request(TES_EV_HEADERCLICK, section + 1, 0, 0); });
    applyRowHeight();
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control lands on the view, whose key events come back through handleKey.
    setFocusProxy(view_);
    // The thumb is a position from 0 to 100 and not a row number, so the range stays the same
    // however many rows are loaded.
    bar_->setRange(0, 100);
    bar_->setPageStep(10);
    bar_->setFocusPolicy(Qt::NoFocus);
    connect(bar_, &QScrollBar::actionTriggered, this, &ListControl::onBarAction);
    connect(bar_, &QScrollBar::sliderReleased, this, &ListControl::onBarReleased);
}

// The least width of each column: its header text and the widest value its
// picture shows (in the list's font, so that a larger font or a longer
// translation is not cut: "Chapte"), and a group's columns together its
// group's header. Declared widths below it are widened to it, and so are
// widths restored from an older layout; the user may still drag a column
// narrower. Only grows what is there: a change of font keeps the widths
// the user chose where they are wide enough.
void ListControl::fitColumns(bool declared) {
    const ListFormat& f = format();
    const QFontMetrics metrics = view_->fontMetrics();
    // Starts from the same 4 pixels as the header's minimum section size, so a column without
    // header and picture still has a width.
    least_.assign(f.columns.size(), 4);
    for (size_t i = 0; i < f.columns.size(); ++i) {
        const ListColumn& c = f.columns[i];
        const int section = static_cast<int>(i);
        if (!c.header.empty()) least_[i] = std::max(least_[i], header_->fittingWidth(section));
        const QString widest = widestShown(c.picture);
        // The cell's text box: indent and two pixels on either side.
        if (!widest.isEmpty()) least_[i] = std::max(least_[i], metrics.horizontalAdvance(widest) + c.indent + 6);
    }
    const QFontMetrics headerMetrics = header_->fontMetrics();
    const int margin = header_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header_);
    for (const ListGroup& g : f.groups) {
        // Skips groups that have no header, no columns or a range running past the last column,
        // which would index beyond least_.
        if (g.header.empty() || g.count < 1 || g.first + g.count > static_cast<int>(f.columns.size())) continue;
        int width = 0;
        for (int i = g.first; i < g.first + g.count; ++i)
            width += std::max(least_[static_cast<size_t>(i)], units_.toPixelsX(f.columns[static_cast<size_t>(i)].width));
        const int needed = headerMetrics.horizontalAdvance(translated(fromAnsi(g.header.c_str()))) + 2 * margin + 2;
        const size_t last = static_cast<size_t>(g.first + g.count - 1);
        // The last column takes up the whole shortfall: columns of 40 and 50 under a header that
        // needs 110 give 90, so the last one must have at least 70.
        if (needed > width)
            least_[last] = std::max(least_[last], units_.toPixelsX(f.columns[last].width)) + needed - width;
    }
    for (size_t i = 0; i < f.columns.size(); ++i) {
        const int section = static_cast<int>(i);
        const int from = declared ? units_.toPixelsX(f.columns[i].width) : header_->sectionSize(section);
        header_->resizeSection(section, std::max(from, least_[i]));
    }
}

// Row 0 means no selection, here as in setSelectedRow.
void ListControl::clearRows() {
    model_->clear();
    selected_ = 0;
}

void ListControl::appendRow(const QStringList& cells) { model_->appendRow(cells); }

// The selection is kept by row number, not by content: with row 8 selected and 5 new rows, row 5
// becomes selected, and with no rows the result is 0. The sideways position is put back too, so a
// refreshed page does not jump to another column.
void ListControl::setRows(std::vector<QStringList> rows) {
    const int selected = selected_;
    const int left = view_->horizontalScrollBar()->value();
    model_->setRows(std::move(rows));
    view_->horizontalScrollBar()->setValue(left);
    setSelectedRow(std::min(selected, rowCount()));
}

// Takes rows from 1; any other number clears the selection. No request is emitted, so a selection
// set from outside is not reported back as the user's.
void ListControl::setSelectedRow(int row) {
    selected_ = (row >= 1 && row <= rowCount()) ? row : 0;
    QItemSelectionModel* selection = view_->selectionModel();
    if (selected_ == 0) {
        selection->clear();
        return;
    }
    // Keeps the current column. Without a current cell the column is -1, which would make an
    // invalid index, so it is raised to 0.
    const int column = std::max(0, view_->currentIndex().column());
    selection->setCurrentIndex(model_->index(selected_ - 1, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListControl::applyRowHeight() {
    // The minimum goes down first, because the header holds the default row height to at least its
    // minimum.
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

// Asks isHidden, not isVisible, so that the height is right before the window has been shown.
int ListControl::headerHeight() const { return header_->isHidden() ? 0 : header_->sizeHint().height(); }

int ListControl::rowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }

// Works from sizes alone, so it does not depend on the rows loaded. With a height of 202, a frame
// of 1 on each side, a header of 20 and rows of 18, 180 pixels remain and give 10 rows; a
// horizontal bar of 14 leaves 166 and gives 9. A part of a row is not counted, and the result is
// at least 1 even in a list too low for one.
int ListControl::visibleRows() const {
    const int frame = 2 * view_->frameWidth();
    const int barWidth = barWanted_ ? bar_->sizeHint().width() : 0;
    int columns = 0;
    for (int i = 0; i < header_->count(); ++i) columns += header_->sectionSize(i);
    const bool wide = columns > width() - barWidth - frame;
    const int area = height() - frame - headerHeight() -
                     (wide ? view_->horizontalScrollBar()->sizeHint().height() : 0);
    return std::max(1, area / rowHeight());
}

void ListControl::setThumb(int position) {
    thumb_ = std::clamp(position, 0, 100);
    // While the user holds the thumb the new position is just remembered, so the bar is not pulled
    // away from the mouse.
    if (!bar_->isSliderDown()) bar_->setValue(thumb_);
}

void ListControl::setScrollBarShown(bool shown) {
    // The wish is kept apart from the bar's visibility, which is false until the window is shown,
    // though the layout needs the answer before that.
    barWanted_ = shown;
    bar_->setVisible(shown);
    placeParts();
}

// Both the painter and shownCell come through here, so what shownCell reports agrees with what is
// drawn. A column outside the format gives a cell as it was created.
ListControl::ShownCell ListControl::layoutCell(const QRect& rect, int column, const QString& text,
                                               const QFontMetrics& metrics) const {
    ShownCell cell;
    if (column < 1 || column > static_cast<int>(format().columns.size())) return cell;
    const ListColumn& col = format().columns[static_cast<size_t>(column - 1)];
    const int indent = 2 + col.indent;
    // Two pixels stay free on either side, besides the column's indent: a cell at 100 with a width
    // of 80 and no indent has its text box at 102, 76 wide. A column narrower than the margins
    // gives width 0, not a negative one.
    cell.box = QRect(rect.left() + indent, rect.top(), std::max(0, rect.width() - indent - 2), rect.height());
    cell.align = columnAlignment(col);
    cell.text = text;
    // Text that does not fit is cut at its end and set to the left even in a right-aligned or
    // centred column, so its beginning stays in view.
    if (metrics.horizontalAdvance(cell.text) > cell.box.width()) {
        cell.text = metrics.elidedText(cell.text, Qt::ElideRight, cell.box.width());
        cell.align = Qt::AlignLeft;
    }
    return cell;
}

// Row and column count from 1. The view answers in viewport coordinates, which are moved here to
// those of the control.
ListControl::ShownCell ListControl::shownCell(int row, int column) const {
    QRect rect = view_->visualRect(model_->index(row - 1, column - 1));
    rect.moveTopLeft(view_->viewport()->mapTo(this, rect.topLeft()));
    return layoutCell(rect, column, cellText(row, column), view_->fontMetrics());
}

// Takes the column from 0, unlike shownCell, and gives 0 for one that does not exist.
int ListControl::columnWidth(int column) const {
    return column >= 0 && column < header_->count() ? header_->sectionSize(column) : 0;
}

// Written in dialog units, so a stored layout keeps its proportions when the font is another one
// on reading. Three columns give a text such as "40,80,25".
std::string ListControl::columnWidthsText() const {
    std::string text;
    for (int i = 0; i < header_->count(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(units_.fromPixelsX(header_->sectionSize(i)));
    }
    return text;
}

// An item that is refused still uses up its column: "40,x,25" sets the first and third and leaves
// the second alone. Columns past the end of the text keep their widths, and so do those that are
// not resizable.
void ListControl::setColumnWidthsText(const std::string& text) {
    std::istringstream in(text);
    std::string item;
    for (int i = 0; i < header_->count() && std::getline(in, item, ','); ++i) {
        char* end = nullptr;
        const long units = std::strtol(item.c_str(), &end, 10);
        // The upper limit also keeps the value within the range of the cast to int32_t below.
        if (end == item.c_str() || units <= 0 || units > 10000) continue;
        if (!format().columns[static_cast<size_t>(i)].resizable) continue;
        const int least = static_cast<size_t>(i) < least_.size() ? least_[static_cast<size_t>(i)] : 4;
        header_->resizeSection(i, std::max(least, units_.toPixelsX(static_cast<int32_t>(units))));
    }
}

// The point lies in the first column, at most 20 pixels in: a width of 60 gives 20, a width of 10
// gives 5. It is in viewport coordinates, not mapped to the control as in shownCell.
QPoint ListControl::rowCenter(int row) const {
    const QRect rect = view_->visualRect(model_->index(row - 1, 0));
    return QPoint(std::min(20, std::max(1, rect.width() / 2)) + rect.left(), rect.center().y());
}

void ListControl::placeParts() {
    const int barWidth = barWanted_ ? bar_->sizeHint().width() : 0;
    view_->setGeometry(0, 0, width() - barWidth, height());
    // The bar starts below the header, so it stands beside the rows alone; a change of the
    // header's height therefore needs a new layout.
    const int top = headerHeight() + view_->frameWidth();
    bar_->setGeometry(width() - barWidth, top, barWidth, std::max(0, height() - top));
}

void ListControl::resizeEvent(QResizeEvent*) { placeParts(); }

void ListControl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        // The parts are placed last, since the bar's top depends on the header's height in the new
        // font.
        applyRowHeight();
        fitColumns(false);
        placeParts();
    }
    QWidget::changeEvent(e);
}

// Returns true when the key is used up. Alerted keys are tested first, so a procedure that alerts
// the Down key receives TES_EV_ALERTKEY in place of TES_EV_SCROLLDOWN.
bool ListControl::handleKey(QKeyEvent* e) {
    int mods = 0;
    if (e->modifiers() & Qt::ControlModifier) mods |= TES_KEY_CTRL;
    if (e->modifiers() & Qt::ShiftModifier) mods |= TES_KEY_SHIFT;
    const int key = e->key() == Qt::Key_Enter ? Qt::Key_Return : e->key();  // keypad Enter is Enter too
    // Key and modifiers share one number, the form in which keys are alerted: Ctrl with F is
    // Qt::Key_F combined with TES_KEY_CTRL.
    const int code = key | mods;
    if (alerted(code)) {
        const QString t = e->text();
        // The last value is the first character typed, or 0 for keys that produce no text, such as
        // the function keys.
        emit request(TES_EV_ALERTKEY, 0, code, t.isEmpty() ? 0 : t.at(0).unicode());
        return true;
    }
    QScrollBar* across = view_->horizontalScrollBar();
    // Movement through the rows becomes a request, because the view holds just the rows it was
    // given; sideways movement needs no new data and is done here. Modifiers are not looked at, so
    // Ctrl with Down also scrolls by one row unless that combination is alerted.
    switch (e->key()) {
    case Qt::Key_Up: emit request(TES_EV_SCROLLUP, 0, 0, 0); return true;
    case Qt::Key_Down: emit request(TES_EV_SCROLLDOWN, 0, 0, 0); return true;
    case Qt::Key_PageUp: emit request(TES_EV_PAGEUP, 0, 0, 0); return true;
    case Qt::Key_PageDown: emit request(TES_EV_PAGEDOWN, 0, 0, 0); return true;
    case Qt::Key_Home: emit request(TES_EV_SCROLLTOP, 0, 0, 0); return true;
    case Qt::Key_End: emit request(TES_EV_SCROLLBOTTOM, 0, 0, 0); return true;
    case Qt::Key_Left: across->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: across->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    default: break;
    }
    // Printable keys go to the procedure too when it alerted them (typed
    // locators); everything else takes the usual path (Tab moves focus).
    return false;
}

void ListControl::keyPressEvent(QKeyEvent* e) {
    if (!handleKey(e)) QWidget::keyPressEvent(e);
}

// The wheel moves the page under the selection, a notch a row; a sideways
// wheel (or Shift with the wheel) scrolls the columns.
void ListControl::handleWheel(QWheelEvent* e) {
    QPoint delta = e->angleDelta();
    // The vertical part is set to 0, so that Shift with the wheel does not move the rows as well.
    if (e->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y(), 0);
    if (delta.x() != 0) {
        QScrollBar* across = view_->horizontalScrollBar();
        // One notch is 120. Fine wheels and touchpads send less at a time, so the rest is carried
        // over: three turns of 50 make 150, which gives one step and leaves 30. The division
        // rounds toward zero, so -150 gives -1 and leaves -30. A positive turn moves to the left,
        // hence the subtraction.
        wheelRestX_ += delta.x();
        const int steps = wheelRestX_ / 120;
        wheelRestX_ -= steps * 120;
        across->setValue(across->value() - steps * across->singleStep() * 3);
    }
    wheelRest_ += delta.y();
    // A fast turn of 240 in one event sends two requests, a row for each notch.
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        emit request(TES_EV_VIEWUP, 0, 0, 0);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        emit request(TES_EV_VIEWDOWN, 0, 0, 0);
    }
    e->accept();
}

void ListControl::wheelEvent(QWheelEvent* e) { handleWheel(e); }

// Rows count from 1; 0 means the point is on no row, such as the empty space below the last one.
int ListControl::rowAt(const QPoint& inViewport) const {
    const QModelIndex index = view_->indexAt(inViewport);
    return index.isValid() ? index.row() + 1 : 0;
}

void ListControl::handleMousePress(QMouseEvent* e, const QPoint& inViewport) {
    view_->setFocus(Qt::MouseFocusReason);
    e->accept();
    const int row = rowAt(inViewport);
    // A click beside the rows still takes the focus but leaves the selection as it is.
    if (row == 0) return;
    const QModelIndex index = view_->indexAt(inViewport);
    // The number and the highlight are both changed before the request goes out, so its receiver
    // finds the new selection in place. The clicked index is used as it is, which also makes the
    // clicked column current for setSelectedRow.
    selected_ = row;
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A button other than the right one is reported as the left.
    emit request(TES_EV_NEWSELECTION, row, e->button() == Qt::RightButton ? TES_KEY_MOUSERIGHT : TES_KEY_MOUSELEFT, 0);
}

// The first press of the pair has already gone through handleMousePress, so the row is selected by
// now and just the alert is left to send.
void ListControl::handleDoubleClick(QMouseEvent* e, const QPoint& inViewport) {
    e->accept();
    if (e->button() != Qt::LeftButton || rowAt(inViewport) == 0) return;
    if (alerted(TES_KEY_MOUSELEFT2)) emit request(TES_EV_ALERTKEY, 0, TES_KEY_MOUSELEFT2, 0);
}

void ListControl::onBarAction(int action) {
    // The thumb stays where the procedure put it: only a drag moves it, and
    // the procedure places it again after it has read the page.
    int event = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: event = TES_EV_SCROLLDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: event = TES_EV_SCROLLUP; break;
    case QAbstractSlider::SliderPageStepAdd: event = TES_EV_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: event = TES_EV_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: event = TES_EV_SCROLLTOP; break;
    case QAbstractSlider::SliderToMaximum: event = TES_EV_SCROLLBOTTOM; break;
    // Slider moves end here, so a drag runs freely until onBarReleased reports it.
    default: return;
    }
    // This signal comes after the slider position has moved but before the value follows, so
    // setting it back cancels the move: a page down from 40 would show 50, and shows 40 again.
    bar_->setSliderPosition(thumb_);
    emit request(event, 0, 0, 0);
}

// Reports the place once, at the end of the drag, as a position from 0 to 100. The thumb no longer
// counts as held by then, so the next setThumb moves the bar again.
void ListControl::onBarReleased() { emit request(TES_EV_SCROLLDRAG, bar_->sliderPosition(), 0, 0); }

}  // namespace tsrun
