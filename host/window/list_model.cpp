// The page of a list control as a table model: shown texts, alignment and
// headers.
#include "list_model.h"

#include "tsrun_picture.h"
#include "window_text.h"

#include <cstdlib>

namespace tsrun {

// Turns the raw cell texts of a list page into what a view shows, formatting them when asked so
// that the rows keep their values as given. data goes through cellText and formatCell to
// showWithPicture, which compiles the picture on each call and falls back to the raw value when
// that fails. Qt's indexes count from 0 and cellText's from 1, so data adds one on the way.
// Changes to the rows must stay between the model's begin and end calls, or attached views lose
// step with them.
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
        // A text that does not begin with a number, an empty one included, is formatted as 0.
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

QString widestShown(const std::string& picture) {
    TesPicture pic;
    if (picture.empty() || Tes_PictureCompile(("@" + picture).c_str(), &pic) != 0) return {};
    switch (pic.kind) {
    case TES_PIC_DATE:
        // The sample date is passed as a day number in text, the same form a cell has, so the
        // picture's own separators count towards the width.
        return formatCell(picture, QString::number(Tes_DateToDay(2888, 12, 28)));
    case TES_PIC_NUMBER:
    case TES_PIC_PATTERN:
        // One '8' per position of the compiled picture: a width of 5 gives "88888".
        return QString(pic.width, QChar('8'));
    default:
        return {};
    }
}

Qt::Alignment columnAlignment(const ListColumn& column) {
    switch (column.align) {
    case 'C': return Qt::AlignHCenter;
    case 'R':
    case 'D': return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

ListModel::ListModel(const ListFormat& format, QObject* parent) : QAbstractTableModel(parent), format_(format) {}

void ListModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ListModel::appendRow(const QStringList& cells) {
    const int row = static_cast<int>(rows_.size());
    // First and last new row are the same index, the old size: with 3 rows present, the new one is
    // row 3.
    beginInsertRows({}, row, row);
    rows_.push_back(cells);
    endInsertRows();
}

void ListModel::clear() { setRows({}); }

int ListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(format_.columns.size());
}

QString ListModel::cellText(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 ||
        column > static_cast<int>(format_.columns.size()))
        return {};
    const QStringList& cells = rows_[static_cast<size_t>(row - 1)];
    // A row may have fewer cells than the format has columns; the missing ones show as empty.
    if (column > cells.size()) return {};
    return formatCell(format_.columns[static_cast<size_t>(column - 1)].picture, cells[column - 1]);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return cellText(index.row() + 1, index.column() + 1);
    case Qt::TextAlignmentRole:
        // Indexes made by this model lie within columnCount, so the column is used without a
        // further check.
        return QVariant::fromValue(columnAlignment(format_.columns[static_cast<size_t>(index.column())]) |
                                   Qt::AlignVCenter);
    default: return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return section + 1;
        return {};
    }
    if (section < 0 || section >= static_cast<int>(format_.columns.size())) return {};
    const ListColumn& column = format_.columns[static_cast<size_t>(section)];
    const QString header = translated(fromAnsi(column.header.c_str()));
    switch (role) {
    case Qt::DisplayRole: return header;
    case Qt::AccessibleTextRole:
        if (column.group >= 0) {
            const QString group =
                translated(fromAnsi(format_.groups[static_cast<size_t>(column.group)].header.c_str()));
            // A group without a header adds nothing, not even the blank.
            if (!group.isEmpty()) return group + ' ' + header;
        }
        return header;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
    }
}

}  // namespace tsrun
