// The rows a list control shows, as a table model for Qt's item views.
//
// The model holds exactly the page its procedure gave (cells as raw texts,
// one per column of the list's format; cells beyond the format are kept
// but never shown) and answers the view and assistive technology: each
// cell's shown text (after its column's display picture), its alignment,
// and the column headers. A grouped column's header names its group too
// for screen readers ("From Chapter"), as the two header lines read
// together on the screen.
#ifndef TSRUN_LIST_MODEL_H
#define TSRUN_LIST_MODEL_H

#include "list_format.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <string>
#include <vector>

namespace tsrun {

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ListModel(const ListFormat& format, QObject* parent);

    // The whole page at once: one reset, one repaint.
    void setRows(std::vector<QStringList> rows);
    void appendRow(const QStringList& cells);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The shown text of a cell, 1-based; empty outside the rows and columns.
    QString cellText(int row, int column) const;
    const ListFormat& format() const { return format_; }

private:
    ListFormat format_;
    std::vector<QStringList> rows_;
};

// The shown text of a value under a display picture (without the '@'
// marks; empty: as given). Numbers and dates are given as their number in
// text; trailing blanks are not shown. A picture this runtime does not know
// shows the value as given.
std::string showWithPicture(const std::string& picture, const std::string& value);
QString formatCell(const std::string& picture, const QString& value);
// The widest text a number, date or pattern picture shows (its digits as
// '8's, a date as the 28th of December), so that a column can be made wide
// enough for every value; empty for text pictures, whose values are cut.
QString widestShown(const std::string& picture);

// The alignment a column's format asks for.
Qt::Alignment columnAlignment(const ListColumn& column);

}  // namespace tsrun

#endif
