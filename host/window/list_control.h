// The list control: a page of rows laid out by a format text, shown by a
// Qt table view over a ListModel.
//
// The control holds exactly the rows it is given and never scrolls its data
// by itself. Keys, the mouse wheel and its scroll bar become requests (one
// row up or down, page up or down, top, bottom, thumb dragged to 0..100,
// the view one row up or down under the selection) for the procedure that
// owns it; the procedure reads the page it needs and gives it back. Clicking
// a row selects it and reports a new selection; a right click does the same
// with the right mouse key, for a context menu. A click on a column header
// is reported with the column's number.
//
// The view gives the rest: a horizontal scroll bar when the columns are
// wider than the list (Left and Right scroll it), headers the user may
// resize where the format allows, the style's and palette's look, and rows
// and headers for assistive technology.
#ifndef TSRUN_LIST_CONTROL_H
#define TSRUN_LIST_CONTROL_H

#include "dialog_units.h"
#include "list_format.h"
#include "list_model.h"

#include <QScrollBar>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace tsrun {

class ListHeader;

class ListControl : public QWidget {
    Q_OBJECT
public:
    ListControl(const ListFormat& format, const DialogUnits& units, QWidget* parent);

    void clearRows();
    void appendRow(const QStringList& cells);
    // The page in one call; the selection is kept where it still has a row.
    void setRows(std::vector<QStringList> rows);
    int rowCount() const { return model_->rowCount(); }
    // The selected row, 1-based; 0 when none.
    int selectedRow() const { return selected_; }
    void setSelectedRow(int row);
    // Rows that fit into the control at once (at least 1): what is left
    // below the header and above the horizontal scroll bar when the
    // columns need one.
    int visibleRows() const;
    void setThumb(int position);
    int thumb() const { return thumb_; }
    void setScrollBarShown(bool shown);
    bool scrollBarShown() const { return barWanted_; }
    void setAlertKeys(const std::set<int>& keys) { alerts_ = keys; }
    // The text a cell shows (after its display picture); empty outside.
    QString cellText(int row, int column) const { return model_->cellText(row, column); }
    // How a cell is painted: its text, box (in the control's coordinates)
    // and alignment. A text wider than its column shows its beginning, cut
    // with an ellipsis and aligned left whatever the column's alignment, so
    // that a date or a title that does not fit still reads from its start
    // (centring it would cut both ends).
    struct ShownCell {
        QString text;
        QRect box;
        Qt::Alignment align;
    };
    ShownCell shownCell(int row, int column) const;  // 1-based, as cellText
    // The same rule for a cell rectangle of the view.
    ShownCell layoutCell(const QRect& cell, int column, const QString& text, const QFontMetrics& metrics) const;
    int columnWidth(int column) const;  // pixels, 0-based column
    // Column widths in the window's dialog units, comma separated; setting
    // them takes one number per column and ignores the rest of the text
    // (missing, blank or non-positive numbers keep the column's width).
    std::string columnWidthsText() const;
    void setColumnWidthsText(const std::string& text);
    const ListFormat& format() const { return model_->format(); }
    int headerHeight() const;
    int rowHeight() const;
    QTableView* view() const { return view_; }
    // The middle of a row (1-based) in the view's viewport, where a click
    // selects it.
    QPoint rowCenter(int row) const;

    // The requests of keys, wheel and mouse; the view's event handlers call
    // them, and so do events sent to the control itself.
    bool handleKey(QKeyEvent* e);
    void handleWheel(QWheelEvent* e);
    void handleMousePress(QMouseEvent* e, const QPoint& inViewport);
    void handleDoubleClick(QMouseEvent* e, const QPoint& inViewport);

signals:
    // A request or notice for the owning procedure: an event code of
    // tsrun_window.h, the thumb position for drags, the column for header
    // clicks, the key for alert keys and mouse-made selections.
    void request(int event, int value, int keyCode, int keyChar);

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void onBarAction(int action);
    void onBarReleased();
    void placeParts();
    void fitColumns(bool declared);
    void applyRowHeight();
    int rowAt(const QPoint& inViewport) const;  // 1-based, 0 outside the rows
    bool alerted(int key) const { return alerts_.count(key) != 0; }

    DialogUnits units_;
    ListModel* model_;
    QTableView* view_;
    ListHeader* header_;
    QScrollBar* bar_;
    bool barWanted_ = true;
    int selected_ = 0;
    int thumb_ = 0;
    int wheelRest_ = 0;
    int wheelRestX_ = 0;
    std::set<int> alerts_;
    std::vector<int> least_;  // pixels: each column's header and widest value
};

}  // namespace tsrun

#endif
