// The column headers of a list control. A format with column groups shows
// each group's header on a line of its own above its columns; columns
// outside any group take both lines. Sections are drawn by the style, so
// the headers look like every other header of the desktop.
#ifndef TSRUN_LIST_HEADER_H
#define TSRUN_LIST_HEADER_H

#include "list_format.h"

#include <QHeaderView>

namespace tsrun {

class ListHeader : public QHeaderView {
    Q_OBJECT
public:
    ListHeader(const ListFormat& format, QWidget* parent);
    QSize sizeHint() const override;
    // The width a section needs to show its header text whole.
    int fittingWidth(int section) const { return sectionSizeFromContents(section).width(); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    ListFormat format_;
};

}  // namespace tsrun

#endif
