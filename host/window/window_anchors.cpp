// How a resizable window's controls follow its size. Each control keeps its
// declared place against the nearer edge of the window: in the right half
// it moves with the right edge, in the lower half with the bottom edge.
// The controls that hold rows or pages (lists, sheets, multi-line texts,
// scrolled images) grow instead, by what the window grew. So a wider,
// taller sermon list shows more rows and its buttons stay in the corner.
// Controls marked TES_CF_FIT (the pages of a preview) keep their share of
// the window instead and show their pictures as large as they fit.
#include "window_object.h"

#include <QScrollArea>
#include <QTabBar>

#include <algorithm>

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

void WindowRecord::applyAnchors() {
    if (layoutSize_.isEmpty() || !content_) return;
    const int dx = std::max(0, content_->width() - layoutSize_.width());
    const int dy = std::max(0, content_->height() - layoutSize_.height());
    const double sx = double(layoutSize_.width() + dx) / layoutSize_.width();
    const double sy = double(layoutSize_.height() + dy) / layoutSize_.height();
    for (const auto& [field, declared] : declaredPlaces_) {
        ControlRecord* c = control(field);
        if (!c || !c->widget) continue;
        QRect r = declared;
        const bool fit = (c->flags & TES_CF_FIT) != 0;
        if (fit && !grows(*c)) {
            r = scaledPlace(declared, sx, sy);
        } else if (grows(*c)) {
            r.setWidth(r.width() + dx);
            r.setHeight(r.height() + dy);
        } else {
            if (declared.center().x() > layoutSize_.width() / 2) r.translate(dx, 0);
            if (declared.center().y() > layoutSize_.height() / 2) r.translate(0, dy);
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
