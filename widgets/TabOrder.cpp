#include "widgets/TabOrder.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// Controls that take the focus only by a click are placed too: one that becomes a Tab stop later (the newly
// selected item of a radio group) then already sits in its place.
bool takesFocus(const QWidget* widget) {
    return widget->focusPolicy() != Qt::NoFocus && !widget->isWindow();
}

// Labels and pictures (a background under a whole box) have no say in the order.
bool holdsControls(const QWidget* widget) {
    if (widget->isWindow()) return false;
    if (takesFocus(widget)) return true;
    for (QObject* object : widget->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && holdsControls(child)) return true;
    return false;
}

// The direct children that hold controls, as a reader meets them: rows by their tops (a child joins the row
// of the row's first one when it starts above that one's middle), each row from left to right.
std::vector<QWidget*> inReadingOrder(const QWidget* parent) {
    std::vector<QWidget*> children;
    for (QObject* object : parent->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && holdsControls(child))
            children.push_back(child);
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    std::vector<QWidget*> ordered;
    for (std::size_t first = 0; first < children.size();) {
        const QWidget* leader = children[first];
        std::size_t end = first + 1;
        while (end < children.size() && children[end]->y() < leader->y() + leader->height() / 2)
            ++end;
        std::stable_sort(children.begin() + std::ptrdiff_t(first), children.begin() + std::ptrdiff_t(end),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered.insert(ordered.end(), children.begin() + std::ptrdiff_t(first),
                       children.begin() + std::ptrdiff_t(end));
        first = end;
    }
    return ordered;
}

void collect(QWidget* widget, std::vector<QWidget*>& chain) {
    // A tab widget reads as its tabs, then its pages in page order (a hidden tab bar is passed over).
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        chain.push_back(tabs->tabBar());
        for (int i = 0; i < tabs->count(); ++i)
            collect(tabs->widget(i), chain);
        return;
    }
    // A scroll area's viewport, a spin box's edit: the control itself takes the focus for its parts.
    if (takesFocus(widget) && widget->focusProxy() == nullptr) {
        chain.push_back(widget);
        return;
    }
    for (QWidget* child : inReadingOrder(widget))
        collect(child, chain);
}

}  // namespace

void orderTabsByReading(QWidget* root) {
    std::vector<QWidget*> chain;
    for (QWidget* child : inReadingOrder(root))
        collect(child, chain);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
