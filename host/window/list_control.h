// The list control: a page of rows laid out by a format text.
//
// The control holds exactly the rows it is given and never scrolls its data
// by itself. Keys, the mouse wheel and its scroll bar become requests (one
// row up or down, page up or down, top, bottom, thumb dragged to 0..100) for
// the procedure that owns it; the procedure reads the page it needs and gives
// it back. Clicking a row selects it and reports a new selection; a right
// click does the same with the right mouse key, for a context menu.
#ifndef TSRUN_LIST_CONTROL_H
#define TSRUN_LIST_CONTROL_H

#include "dialog_units.h"
#include "list_format.h"

#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <set>
#include <vector>

namespace tsrun {

class ListControl : public QWidget {
    Q_OBJECT
public:
    ListControl(const ListFormat& format, const DialogUnits& units, QWidget* parent);

    void clearRows();
    void appendRow(const QStringList& cells);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The selected row, 1-based; 0 when none.
    int selectedRow() const { return selected_; }
    void setSelectedRow(int row);
    // Rows that fit into the control at once (at least 1).
    int visibleRows() const;
    void setThumb(int position);
    int thumb() const { return thumb_; }
    void setScrollBarShown(bool shown);
    bool scrollBarShown() const { return bar_->isVisible() || barWanted_; }
    void setAlertKeys(const std::set<int>& keys) { alerts_ = keys; }
    // The text a cell shows (after its display picture); empty outside.
    QString cellText(int row, int column) const;
    // How a cell is painted: its text, box and alignment. A text wider than
    // its column shows its beginning, cut with an ellipsis and aligned left
    // whatever the column's alignment, so that a date or a title that does
    // not fit still reads from its start (centring it would cut both ends).
    struct ShownCell {
        QString text;
        QRect box;
        Qt::Alignment align;
    };
    ShownCell shownCell(int row, int column) const;  // 1-based, as cellText
    int columnWidth(int column) const;  // pixels
    const ListFormat& format() const { return format_; }
    int headerHeight() const;
    int rowHeight() const;

signals:
    // A request or notice for the owning procedure: an event code of
    // tsrun_window.h, the thumb position for drags, the key for alert keys
    // and mouse-made selections.
    void request(int event, int value, int keyCode, int keyChar);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void onBarAction(int action);
    void onBarReleased();
    int rowAt(int y) const;           // 1-based, 0 outside the rows
    int resizeEdgeAt(int x) const;    // column whose right edge is at x, -1 none
    int columnLeft(int column) const;
    bool alerted(int key) const { return alerts_.count(key) != 0; }

    ListFormat format_;
    std::vector<int> widths_;
    std::vector<QStringList> rows_;
    QScrollBar* bar_;
    bool barWanted_ = true;
    int selected_ = 0;
    int thumb_ = 0;
    int wheelRest_ = 0;
    std::set<int> alerts_;
    int dragColumn_ = -1;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
};

// The shown text of a value under a display picture (without the '@'
// marks; empty: as given). Numbers and dates are given as their number in
// text; trailing blanks are not shown. A picture this runtime does not know
// shows the value as given.
std::string showWithPicture(const std::string& picture, const std::string& value);
QString formatCell(const std::string& picture, const QString& value);

}  // namespace tsrun

#endif
