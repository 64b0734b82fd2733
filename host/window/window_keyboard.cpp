// The keyboard paths through a window: which control a prompt's access key
// reaches, and the order Tab visits the controls in.
//
// Both follow what the user sees, not the order the controls were declared
// in: a prompt belongs to the control beside it (to its right on the same
// line, else the one just below it), and Tab goes top to bottom, left to
// right. Declarations that list a control away from its place (a prompt
// declared after the entry it labels, a to-chapter declared before the
// from-chapter) then still work as they look.
#include "window_object.h"

#include "gui_host.h"

#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace tsrun {
namespace {

// Kinds that take the focus for themselves (radios take it inside their group).
bool takesFocus(int kind) {
    switch (kind) {
    case TES_CTL_ENTRY:
    case TES_CTL_BUTTON:
    case TES_CTL_LIST:
    case TES_CTL_SPIN:
    case TES_CTL_RADIO:
    case TES_CTL_CHECK:
    case TES_CTL_TEXT:
        return true;
    default:
        return false;
    }
}

// The control's place in the window's content, in pixels.
QRect placeOf(QWidget* w, QWidget* content) {
    return QRect(w->mapTo(content, QPoint(0, 0)), w->size());
}

// The tab a control shows on (0: on every tab, or no sheet).
int tabOf(const std::map<int, ControlRecord>& controls, const ControlRecord& c) {
    int parent = c.parent;
    for (int guard = 0; parent != 0 && guard < 64; ++guard) {
        auto it = controls.find(parent);
        if (it == controls.end()) return 0;
        if (it->second.kind == TES_CTL_TAB) return parent;
        parent = it->second.parent;
    }
    return 0;
}

}  // namespace

void WindowRecord::arrangeKeyboard() {
    struct Placed {
        QWidget* widget;
        QRect rect;
        int tab;
        int field;
    };
    std::vector<Placed> inputs;
    for (int field : order_) {
        ControlRecord& c = controls_[field];
        if (c.kind == TES_CTL_SHEET && c.tabs) {
            inputs.push_back({c.tabs, placeOf(c.tabs, content_), 0, field});
        } else if (takesFocus(c.kind) && c.widget && c.widget->focusPolicy() != Qt::NoFocus) {
            inputs.push_back({c.widget, placeOf(c.widget, content_), tabOf(controls_, c), field});
        }
    }

    // Buddies: the nearest control on the prompt's line to its right; else
    // the nearest one starting below it that overlaps it sideways; else
    // the control declared after it.
    for (size_t i = 0; i < order_.size(); ++i) {
        ControlRecord& c = controls_[order_[i]];
        auto* label = qobject_cast<QLabel*>(c.widget.data());
        if (c.kind != TES_CTL_PROMPT || !label) continue;
        const QRect p = placeOf(label, content_);
        const int tab = tabOf(controls_, c);
        QWidget* beside = nullptr;
        QWidget* below = nullptr;
        int besideDistance = INT_MAX, belowDistance = INT_MAX;
        for (const Placed& in : inputs) {
            if (in.tab != tab || in.widget == controls_[in.field].tabs) continue;
            const QRect& r = in.rect;
            const bool sameLine = r.top() <= p.center().y() && p.center().y() <= r.bottom();
            if (sameLine && r.left() >= p.left() + p.width() / 2 && r.left() - p.right() < besideDistance) {
                besideDistance = r.left() - p.right();
                beside = in.widget;
            } else if (r.top() >= p.center().y() && r.left() <= p.right() && r.right() >= p.left() &&
                       r.top() - p.bottom() < belowDistance) {
                belowDistance = r.top() - p.bottom();
                below = in.widget;
            }
        }
        QWidget* buddy = beside ? beside : below;
        for (size_t j = i + 1; !buddy && j < order_.size(); ++j) {
            ControlRecord& next = controls_[order_[j]];
            if (next.widget && next.kind != TES_CTL_PROMPT && next.kind != TES_CTL_TAB) buddy = next.widget;
        }
        if (buddy) label->setBuddy(buddy);
    }

    // Tab order: in lines from the top (a control whose middle lies within
    // the line's first control joins the line), each line from the left.
    // Each tab's controls are ordered among themselves and visited right
    // after the tab bar (hidden ones are skipped, so only the current tab's
    // count); the controls outside the sheet keep their own lines.
    auto inLines = [](std::vector<Placed> all) {
        std::stable_sort(all.begin(), all.end(),
                         [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
        std::vector<Placed> lines;
        for (size_t start = 0; start < all.size();) {
            const QRect first = all[start].rect;
            size_t end = start + 1;
            while (end < all.size() && all[end].rect.center().y() <= first.bottom()) ++end;
            std::stable_sort(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end),
                             [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
            lines.insert(lines.end(), all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end));
            start = end;
        }
        return lines;
    };
    std::map<int, std::vector<Placed>> byTab;
    for (const Placed& in : inputs) byTab[in.tab].push_back(in);
    std::vector<Placed> ordered;
    for (const Placed& in : inLines(byTab[0])) {
        ordered.push_back(in);
        if (in.widget != controls_[in.field].tabs) continue;
        for (auto& [tab, controls] : byTab)
            if (tab != 0 && controls_[tab].parent == in.field)
                for (const Placed& c : inLines(controls)) ordered.push_back(c);
    }
    for (size_t i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1].widget, ordered[i].widget);
}

std::vector<QString> WindowRecord::accessKeyCollisions() const {
    // What is shown together: each tab's controls with those outside the
    // sheet (one view when there is no sheet), each menu's entries, the menu
    // bar's titles; a child inside the frame also answers the frame's menu
    // bar, whose titles take the same keys.
    std::vector<int> tabs;
    for (int field : order_)
        if (controls_.at(field).kind == TES_CTL_TAB) tabs.push_back(field);
    if (tabs.empty()) tabs.push_back(0);
    std::vector<QString> found;
    auto report = [&](const QString& where, const std::map<QString, QStringList>& keys) {
        for (const auto& [key, owners] : keys)
            if (owners.size() > 1)
                found.push_back(QString("window \"%1\"%2: %3 on \"%4\"")
                                    .arg(top_ ? top_->windowTitle() : QString::fromStdString(name_), where, key,
                                         owners.join("\", \"")));
    };
    auto add = [](std::map<QString, QStringList>& keys, const QString& text) {
        const QString key = QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
        if (!key.isEmpty()) keys[key].append(QString(text).remove('&'));
    };
    QStringList frameTitles;
    if (sub_ && host_->frame() && host_->frame()->mainWindow())
        for (QAction* a : host_->frame()->mainWindow()->menuBar()->actions()) frameTitles.append(a->text());
    for (int tab : tabs) {
        std::map<QString, QStringList> keys;
        for (const QString& title : frameTitles) add(keys, title);
        for (int field : order_) {
            const ControlRecord& c = controls_.at(field);
            if (c.hidden || c.kind == TES_CTL_MENU || c.kind == TES_CTL_ITEM || c.kind == TES_CTL_STRING) continue;
            const int on = c.kind == TES_CTL_TAB ? 0 : tabOf(controls_, c);
            if (on != 0 && on != tab) continue;
            add(keys, c.text);
        }
        QString where;
        if (tab != 0) where = QString(", tab \"%1\"").arg(QString(controls_.at(tab).text).remove('&'));
        report(where, keys);
    }
    std::map<int, std::map<QString, QStringList>> menus;  // by menu, 0 the menu bar
    for (int field : order_) {
        const ControlRecord& c = controls_.at(field);
        if ((c.kind == TES_CTL_MENU || c.kind == TES_CTL_ITEM) && !c.hidden) add(menus[c.parent], c.text);
    }
    for (const auto& [menu, keys] : menus)
        report(menu == 0 ? QString(", menu bar")
                         : QString(", menu \"%1\"").arg(QString(controls_.at(menu).text).remove('&')),
               keys);
    return found;
}

}  // namespace tsrun
