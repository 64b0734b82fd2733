// Painting, keys, wheel, mouse and scroll bar of the list control.
#include "list_control.h"

#include "tsrun_picture.h"
#include "tsrun_window.h"
#include "window_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace tsrun {

std::string showWithPicture(const std::string& picture, const std::string& value) {
    if (picture.empty()) return value;
    TesPicture pic;
    if (Tes_PictureCompile(("@" + picture).c_str(), &pic) != 0) return value;
    char out[512];
    size_t full = 0;
    int32_t rc;
    if (pic.kind == TES_PIC_NUMBER || pic.kind == TES_PIC_DATE) {
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) number = 0;
        rc = Tes_PictureFormatNumber(&pic, number, out, sizeof out, &full);
    } else {
        rc = Tes_PictureFormatText(&pic, value.data(), value.size(), out, sizeof out, &full);
    }
    if (rc != 0) return value;
    std::string shown(out);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

QString formatCell(const std::string& picture, const QString& value) {
    return fromAnsi(showWithPicture(picture, toAnsi(value).toStdString()).c_str());
}

ListControl::ListControl(const ListFormat& format, const DialogUnits& units, QWidget* parent)
    : QWidget(parent), format_(format), bar_(new QScrollBar(Qt::Vertical, this)) {
    for (const ListColumn& c : format_.columns) widths_.push_back(std::max(4, units.toPixelsX(c.width)));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    bar_->setRange(0, 100);
    bar_->setPageStep(10);
    bar_->setFocusPolicy(Qt::NoFocus);
    connect(bar_, &QScrollBar::actionTriggered, this, &ListControl::onBarAction);
    connect(bar_, &QScrollBar::sliderReleased, this, &ListControl::onBarReleased);
}

void ListControl::clearRows() {
    rows_.clear();
    selected_ = 0;
    update();
}

void ListControl::appendRow(const QStringList& cells) {
    rows_.push_back(cells);
    update();
}

void ListControl::setSelectedRow(int row) {
    selected_ = (row >= 1 && row <= rowCount()) ? row : 0;
    update();
}

int ListControl::headerHeight() const {
    bool any = false;
    for (const ListColumn& c : format_.columns) any = any || !c.header.empty();
    if (!any) return 0;
    int line = fontMetrics().height() + 4;
    return format_.hasGroupHeaders() ? 2 * line : line;
}

int ListControl::rowHeight() const { return fontMetrics().height() + 2; }

int ListControl::visibleRows() const {
    int area = height() - headerHeight() - 2;
    return std::max(1, area / rowHeight());
}

void ListControl::setThumb(int position) {
    thumb_ = std::clamp(position, 0, 100);
    if (!bar_->isSliderDown()) bar_->setValue(thumb_);
}

void ListControl::setScrollBarShown(bool shown) {
    barWanted_ = shown;
    bar_->setVisible(shown);
    update();
}

QString ListControl::cellText(int row, int column) const {
    if (row < 1 || row > rowCount() || column < 1 || column > static_cast<int>(format_.columns.size()))
        return {};
    const QStringList& cells = rows_[row - 1];
    if (column > cells.size()) return {};
    return formatCell(format_.columns[column - 1].picture, cells[column - 1]);
}

ListControl::ShownCell ListControl::shownCell(int row, int column) const {
    ShownCell cell;
    if (column < 1 || column > static_cast<int>(format_.columns.size())) return cell;
    const ListColumn& col = format_.columns[column - 1];
    int indent = 2 + col.indent;
    int y = headerHeight() + 1 + (row - 1) * rowHeight();
    cell.box = QRect(columnLeft(column - 1) + indent, y, std::max(0, widths_[column - 1] - indent - 2), rowHeight());
    cell.align = col.align == 'C' ? Qt::AlignHCenter
                 : (col.align == 'R' || col.align == 'D') ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    cell.text = cellText(row, column);
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(cell.text) > cell.box.width()) {
        cell.text = metrics.elidedText(cell.text, Qt::ElideRight, cell.box.width());
        cell.align = Qt::AlignLeft;
    }
    return cell;
}

int ListControl::columnWidth(int column) const {
    return column >= 0 && column < static_cast<int>(widths_.size()) ? widths_[column] : 0;
}

int ListControl::columnLeft(int column) const {
    int x = 1;
    for (int i = 0; i < column; ++i) x += widths_[i];
    return x;
}

void ListControl::resizeEvent(QResizeEvent*) {
    int w = bar_->sizeHint().width();
    int top = headerHeight();
    bar_->setGeometry(width() - w - 1, top + 1, w, std::max(0, height() - top - 2));
}

void ListControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.base());
    int barWidth = bar_->isVisible() ? bar_->width() : 0;
    int right = width() - 1 - barWidth;
    int header = headerHeight();
    int line = format_.hasGroupHeaders() ? header / 2 : header;
    int columns = static_cast<int>(format_.columns.size());

    p.setClipRect(QRect(1, 1, right - 1, height() - 2));
    if (header > 0) {
        p.fillRect(QRect(0, 0, width(), header), pal.button());
        p.setPen(pal.buttonText().color());
        for (const ListGroup& g : format_.groups) {
            int x0 = columnLeft(g.first), x1 = columnLeft(g.first + g.count);
            p.drawText(QRect(x0 + 2, 0, x1 - x0 - 4, line), Qt::AlignCenter, fromAnsi(g.header.c_str()));
            p.setPen(pal.mid().color());
            p.drawLine(x0, line - 1, x1, line - 1);
            if (g.rightBorder) p.drawLine(x1 - 1, 0, x1 - 1, line);
            p.setPen(pal.buttonText().color());
        }
        for (int c = 0; c < columns; ++c) {
            const ListColumn& col = format_.columns[c];
            bool grouped = col.group >= 0;
            int top = format_.hasGroupHeaders() && grouped ? line : 0;
            int h = format_.hasGroupHeaders() && !grouped ? header : header - top;
            QRect cell(columnLeft(c), top, widths_[c], h);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       fromAnsi(col.header.c_str()));
            p.setPen(pal.mid().color());
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            p.setPen(pal.buttonText().color());
        }
        p.setPen(pal.mid().color());
        p.drawLine(0, header - 1, width(), header - 1);
    }

    int rh = rowHeight();
    for (int r = 1; r <= rowCount(); ++r) {
        int y = header + 1 + (r - 1) * rh;
        if (y > height()) break;
        bool sel = r == selected_;
        if (sel) p.fillRect(QRect(1, y, right - 1, rh), hasFocus() ? pal.highlight() : pal.mid());
        p.setPen(sel ? pal.highlightedText().color() : pal.text().color());
        for (int c = 0; c < columns; ++c) {
            ShownCell cell = shownCell(r, c + 1);
            p.drawText(cell.box, cell.align | Qt::AlignVCenter, cell.text);
        }
    }
    p.setPen(pal.mid().color());
    for (int c = 0; c < columns; ++c) {
        bool border = format_.columns[c].rightBorder;
        int g = format_.columns[c].group;
        if (g >= 0 && c == format_.groups[g].first + format_.groups[g].count - 1)
            border = border || format_.groups[g].rightBorder;
        if (!border) continue;
        int x = columnLeft(c + 1) - 1;
        p.drawLine(x, header, x, height());
    }
    p.setClipping(false);
    p.setPen(pal.dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ListControl::keyPressEvent(QKeyEvent* e) {
    int mods = 0;
    if (e->modifiers() & Qt::ControlModifier) mods |= TES_KEY_CTRL;
    if (e->modifiers() & Qt::ShiftModifier) mods |= TES_KEY_SHIFT;
    int key = e->key() == Qt::Key_Enter ? Qt::Key_Return : e->key();  // keypad Enter is Enter too
    int code = key | mods;
    if (alerted(code)) {
        QString t = e->text();
        emit request(TES_EV_ALERTKEY, 0, code, t.isEmpty() ? 0 : t.at(0).unicode());
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up: emit request(TES_EV_SCROLLUP, 0, 0, 0); return;
    case Qt::Key_Down: emit request(TES_EV_SCROLLDOWN, 0, 0, 0); return;
    case Qt::Key_PageUp: emit request(TES_EV_PAGEUP, 0, 0, 0); return;
    case Qt::Key_PageDown: emit request(TES_EV_PAGEDOWN, 0, 0, 0); return;
    case Qt::Key_Home: emit request(TES_EV_SCROLLTOP, 0, 0, 0); return;
    case Qt::Key_End: emit request(TES_EV_SCROLLBOTTOM, 0, 0, 0); return;
    default: break;
    }
    // Printable keys go to the procedure too when it alerted them (typed
    // locators); everything else takes the usual path (Tab moves focus).
    QWidget::keyPressEvent(e);
}

void ListControl::wheelEvent(QWheelEvent* e) {
    wheelRest_ += e->angleDelta().y();
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        emit request(TES_EV_SCROLLUP, 0, 0, 0);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        emit request(TES_EV_SCROLLDOWN, 0, 0, 0);
    }
    e->accept();
}

int ListControl::rowAt(int y) const {
    int top = headerHeight() + 1;
    if (y < top) return 0;
    int r = (y - top) / rowHeight() + 1;
    return r <= rowCount() ? r : 0;
}

int ListControl::resizeEdgeAt(int x) const {
    for (int c = 0; c < static_cast<int>(widths_.size()); ++c) {
        if (!format_.columns[c].resizable) continue;
        int edge = columnLeft(c + 1);
        if (std::abs(x - edge) <= 3) return c;
    }
    return -1;
}

void ListControl::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
    if (y < headerHeight()) {
        dragColumn_ = e->button() == Qt::LeftButton ? resizeEdgeAt(x) : -1;
        if (dragColumn_ >= 0) {
            dragStartX_ = x;
            dragStartWidth_ = widths_[dragColumn_];
        }
        return;
    }
    int row = rowAt(y);
    if (row == 0) return;
    setSelectedRow(row);
    emit request(TES_EV_NEWSELECTION, row, e->button() == Qt::RightButton ? TES_KEY_MOUSERIGHT : TES_KEY_MOUSELEFT, 0);
}

void ListControl::mouseMoveEvent(QMouseEvent* e) {
    int x = static_cast<int>(e->position().x());
    if (dragColumn_ >= 0) {
        widths_[dragColumn_] = std::max(4, dragStartWidth_ + x - dragStartX_);
        update();
        return;
    }
    bool edge = e->position().y() < headerHeight() && resizeEdgeAt(x) >= 0;
    setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void ListControl::mouseReleaseEvent(QMouseEvent*) { dragColumn_ = -1; }

void ListControl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || rowAt(static_cast<int>(e->position().y())) == 0) return;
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
    default: return;
    }
    bar_->setSliderPosition(thumb_);
    emit request(event, 0, 0, 0);
}

void ListControl::onBarReleased() { emit request(TES_EV_SCROLLDRAG, bar_->sliderPosition(), 0, 0); }

}  // namespace tsrun
