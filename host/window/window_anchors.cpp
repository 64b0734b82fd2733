// How a resizable window's controls follow its size. The controls that
// hold rows or pages (lists, sheets, multi-line texts, scrolled images) grow
// by what the window grew. Every other control keeps its declared place
// against the nearer edge of the window: in the right half it moves with
// the right edge, in the lower half with the bottom edge. A row of controls
// side by side (Insert, Change, Delete; a prompt and its entry) is judged by
// the row's middle and moves as one, so that it does not come apart. So a
// wider, taller list shows more rows and its buttons stay in the corner. A
// window made smaller than declared (Window > Tile in a small frame) moves
// and shrinks them the same way, as far as the left and top edges allow, so
// that the buttons on the right stay in sight.
// Controls marked TES_CF_FIT (the pages of a preview) keep their share of
// the window instead and show their pictures as large as they fit.
#include "window_object.h"

#include <QScrollArea>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <vector>

namespace tsrun {
namespace {

bool grows(const ControlRecord& c) {
    return c.kind == TES_CTL_LIST || c.kind == TES_CTL_SHEET || c.kind == TES_CTL_TEXT ||
           (c.kind == TES_CTL_IMAGE && qobject_cast<QScrollArea*>(c.widget.data()) != nullptr);
}

// A control that keeps its share of the window: its centre scales with the
// window's width and height, its size by the lesser of the two, so a page
// keeps its shape and two pages side by side never overlap.
QRect scaledPlace(const QRect& declared, double sx, double sy) {
    const double s = std::min(sx, sy);
    const QSize size(qRound(declared.width() * s), qRound(declared.height() * s));
    const QPoint centre(qRound((declared.x() + declared.width() / 2.0) * sx),
                        qRound((declared.y() + declared.height() / 2.0) * sy));
    return QRect(centre - QPoint(size.width() / 2, size.height() / 2), size);
}

}  // namespace

void WindowRecord::rememberLayout() {
    if (!resizable() || !content_ || main_) return;
    layoutSize_ = content_->size();
    declaredPlaces_.clear();
    for (auto& [field, c] : controls_)
        if (c.widget && c.widget->parentWidget() == content_) declaredPlaces_[field] = c.widget->geometry();
}

namespace {

// A row of controls that move together, at its declared place.
struct Row {
    QRect span;
    bool shown = false;                   // the program shows one of them
    bool right = false, bottom = false;  // anchored to that edge
    int dx = 0, dy = 0;                   // how far it moves
};

}  // namespace

void WindowRecord::applyAnchors() {
    if (layoutSize_.isEmpty() || !content_) return;
    const int dx = content_->width() - layoutSize_.width();
    const int dy = content_->height() - layoutSize_.height();
    // Rows: controls the program shows (a hidden Select button does not
    // count) that overlap vertically by half the lower one's height and
    // stand closer side by side than that height.
    std::vector<int> fields;
    for (const auto& [field, place] : declaredPlaces_)
        if (ControlRecord* c = control(field); c && c->widget && !grows(*c) && !(c->flags & TES_CF_FIT))
            fields.push_back(field);
    std::map<int, int> parent;
    for (int f : fields) parent[f] = f;
    auto find = [&](int f) {
        while (parent[f] != f) f = parent[f] = parent[parent[f]];
        return f;
    };
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j) {
            if (control(fields[i])->hidden || control(fields[j])->hidden) continue;
            const QRect a = declaredPlaces_[fields[i]], b = declaredPlaces_[fields[j]];
            const int height = std::min(a.height(), b.height());
            const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
            const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right()) - 1;
            if (overlap * 2 >= height && gap <= height) parent[find(fields[i])] = find(fields[j]);
        }
    std::map<int, Row> rows;
    for (int f : fields) {
        Row& row = rows[find(f)];
        row.span |= declaredPlaces_[f];
        row.shown = row.shown || !control(f)->hidden;
    }
    for (auto& [id, row] : rows) {
        row.right = row.span.center().x() > layoutSize_.width() / 2;
        row.bottom = row.span.center().y() > layoutSize_.height() / 2;
        row.dx = row.right ? dx : 0;
        row.dy = row.bottom ? dy : 0;
    }
    // Smaller than declared: a row on the right moves left only up to the
    // row on its left that stays, a row at the bottom up only to the row
    // above it that stays, and never past the window's edge.
    constexpr int kSpace = 4;
    for (auto& [id, row] : rows) {
        if (row.dx < 0) {
            int limit = row.span.left();
            for (const auto& [other, o] : rows)
                if (o.shown && !o.right && o.span.right() < row.span.left() && o.span.bottom() >= row.span.top() &&
                    o.span.top() <= row.span.bottom())
                    limit = std::min(limit, row.span.left() - o.span.right() - 1 - kSpace);
            row.dx = std::max(row.dx, -std::max(0, limit));
        }
        if (row.dy < 0) {
            int limit = row.span.top();
            for (const auto& [other, o] : rows)
                if (o.shown && !o.bottom && o.span.bottom() < row.span.top() && o.span.right() >= row.span.left() &&
                    o.span.left() <= row.span.right())
                    limit = std::min(limit, row.span.top() - o.span.bottom() - 1 - kSpace);
            row.dy = std::max(row.dy, -std::max(0, limit));
        }
    }
    // A fitted control grows with the window and keeps its share of it.
    const double sx = double(std::max(content_->width(), layoutSize_.width())) / layoutSize_.width();
    const double sy = double(std::max(content_->height(), layoutSize_.height())) / layoutSize_.height();
    for (const auto& [field, declared] : declaredPlaces_) {
        ControlRecord* c = control(field);
        if (!c || !c->widget) continue;
        QRect r = declared;
        const bool fit = (c->flags & TES_CF_FIT) != 0;
        if (fit && !grows(*c)) {
            r = scaledPlace(declared, sx, sy);
        } else if (grows(*c)) {
            // Smaller than declared, down to a little of it.
            r.setWidth(std::max(std::min(declared.width(), 40), declared.width() + dx));
            r.setHeight(std::max(std::min(declared.height(), 30), declared.height() + dy));
        } else {
            const Row& row = rows[find(field)];
            r.translate(row.dx, row.dy);
        }
        if (c->widget->geometry() != r) {
            c->widget->setGeometry(r);
            if (fit && c->image) {
                if (c->widget == c->image) c->imageSize = r.size();
                loadImage(*c);
            }
        }
        if (c->tabs) c->tabs->resize(std::min(c->tabs->sizeHint().width(), r.width()), c->tabs->sizeHint().height());
    }
}

}  // namespace tsrun
