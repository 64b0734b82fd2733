// Column headers with group lines above grouped columns.
#include "list_header.h"

#include "window_text.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace tsrun {

// Paints a horizontal header in which a grouped column shows two lines, its group's band above and
// its own header below. sizeHint doubles the height as soon as the format has groups, and
// paintSection halves it again for grouped columns while the base class draws the others over the
// full height. Logical section numbers serve as indexes into the format's columns.
ListHeader::ListHeader(const ListFormat& format, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), format_(format) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QSize ListHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    if (format_.hasGroupHeaders()) size.setHeight(2 * size.height());
    return size;
}

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(format_.columns.size())) return;
    const ListColumn& column = format_.columns[static_cast<size_t>(logicalIndex)];
    if (!format_.hasGroupHeaders() || column.group < 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const ListGroup& group = format_.groups[static_cast<size_t>(column.group)];
    const int line = rect.height() / 2;
    // The group's band spans all its columns; each section paints its part.
    const int last = group.first + group.count - 1;
    const int left = sectionViewportPosition(group.first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    QStyleOptionHeader band;
    initStyleOption(&band);
    band.rect = QRect(left, rect.top(), right - left, line);
    band.section = logicalIndex;
    band.text = translated(fromAnsi(group.header.c_str()));
    band.textAlignment = Qt::AlignCenter;
    band.position = QStyleOptionHeader::Middle;
    painter->save();
    // The whole band is drawn for each section but clipped to that section, so the centred text
    // joins up across the group. restore lifts the clip again, which would otherwise cut off the
    // lower line.
    painter->setClipRect(rect.intersected(band.rect));
    style()->drawControl(QStyle::CE_Header, &band, painter, this);
    painter->restore();
    // The lower line takes what is left of the height: 41 splits into 20 and 21, without a gap.
    QHeaderView::paintSection(painter, QRect(rect.left(), rect.top() + line, rect.width(), rect.height() - line),
                              logicalIndex);
}

}  // namespace tsrun
