#include "app/WindowPlanView.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTabWidget>
#include <algorithm>
#include <limits>
#include <vector>

#include "app/Controls.h"
#include "core/Func.h"
#include "engine/Lines.h"
#include "widgets/LineView.h"

namespace {

template <typename Widget>
Widget* named(QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

QColor colourOf(fopa::Colour colour) {
    return QColor(QRgb(colour));
}

constexpr const char* kJoin = "  ";

}  // namespace

WindowPlanView::WindowPlanView(QWidget& window, fopa::Pump& pump)
    : pump_(pump),
      pageControl0_(named<QTabWidget>(window, "PageControl0")),
      computePage_(named<QWidget>(window, "TS4")),
      pageControl4_(named<QTabWidget>(window, "PageControl4")),
      listingPage_(named<QWidget>(window, "TS42")),
      directories_{named<LineView>(window, "reRep"), named<QCheckBox>(window, "cbRepScroll")},
      files_{named<LineView>(window, "reFic"), named<QCheckBox>(window, "cbFicScroll")} {}

void WindowPlanView::showPlannedAction(const std::string& piece1, fopa::Colour colour1,
                                       const std::string& piece2, fopa::Colour colour2,
                                       const std::string& piece3, fopa::Colour colour3,
                                       const std::string& piece4, fopa::Colour colour4, int displayKind) {
    bringUpListing();
    const View view = viewOf(displayKind);
    const bool follow = view.scroll->isChecked();
    // The focus goes to the view only once: asking again for every line would cost a focus change each time.
    if (follow && view.lines->window()->focusWidget() != view.lines) view.lines->setFocus();
    view.lines->setFollowLast(follow);

    // Each piece opens a column, so the verbs, paths and second parts of all lines line up.
    std::vector<LineRun> runs;
    runs.reserve(4);
    runs.push_back({ui::qs(piece1 + kJoin), colourOf(colour1), false});
    runs.push_back({ui::qs(piece2 + kJoin), colourOf(colour2), true, true});
    runs.push_back({ui::qs(piece3), colourOf(colour3), false, true});
    if (!piece4.empty()) runs.push_back({ui::qs(kJoin + piece4), colourOf(colour4), false, true});
    // One append is the whole line: the view is laid out once for it.
    view.lines->appendLine(runs, ui::qs(fopa::kindWordOf(piece2)));
    pump_.pump();
}

void WindowPlanView::searchStarted() {
    if (searches_++ > 0) return;
    following_ = true;
    lastPage_ = pageControl0_->currentWidget();
    lastSubPage_ = pageControl4_->currentWidget();
}

void WindowPlanView::searchEnded() {
    if (searches_ > 0) --searches_;
}

// A user who went to another page during the search stays there; a line outside a search always shows.
void WindowPlanView::bringUpListing() {
    if (searches_ > 0) {
        if (!following_) return;
        if (pageControl0_->currentWidget() != lastPage_ || pageControl4_->currentWidget() != lastSubPage_) {
            following_ = false;
            return;
        }
    }
    pageControl0_->setCurrentWidget(computePage_);
    pageControl4_->setCurrentWidget(listingPage_);
    lastPage_ = computePage_;
    lastSubPage_ = listingPage_;
}

WindowPlanView::View WindowPlanView::viewOf(int displayKind) const {
    return displayKind == fopa::DISP_FILE ? files_ : directories_;
}

// ---- progress bars

namespace {

int clampedToInt(std::int64_t value) {
    return int(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

WindowProgress::WindowProgress(QWidget& window) {
    for (QProgressBar* bar : window.findChildren<QProgressBar*>())
        if (!bar->objectName().isEmpty())
            bars_.emplace(ui::str(bar->objectName()), Bar{bar, bar->value(), bar->value()});
}

WindowProgress::Bar* WindowProgress::barOf(const std::string& name) {
    const auto found = bars_.find(name);
    return found == bars_.end() ? nullptr : &found->second;
}

void WindowProgress::setMaximum(const std::string& bar, std::int64_t maximum) {
    if (Bar* found = barOf(bar)) {
        setMaximum(*found->widget, maximum);
        found->position = found->shown = found->widget->value();
    }
}

void WindowProgress::setPosition(const std::string& bar, std::int64_t position) {
    if (Bar* found = barOf(bar)) {
        setPosition(*found->widget, position);
        found->position = found->shown = found->widget->value();
    }
}

// A pass steps once per entry: a bar a few hundred pixels wide cannot show a million steps, and redrawing
// it at each one would cost more than the comparison. The widget follows every 1/500 of its range.
void WindowProgress::step(const std::string& bar) {
    Bar* found = barOf(bar);
    if (!found) return;
    QProgressBar& widget = *found->widget;
    if (widget.value() != found->shown) found->position = widget.value();
    ++found->position;
    const std::int64_t span = std::max(1, widget.maximum() - widget.minimum());
    if (found->position >= widget.maximum() || (found->position - widget.value()) * 500 >= span) {
        setPosition(widget, found->position);
        found->shown = widget.value();
    }
}

void WindowProgress::fill(const std::string& bar) {
    if (Bar* found = barOf(bar)) {
        fill(*found->widget);
        found->position = found->shown = found->widget->value();
    }
}

// A position kept within the new range: Qt would otherwise reset the bar to show nothing.
void WindowProgress::setMaximum(QProgressBar& bar, std::int64_t maximum) {
    const int top = std::max(bar.minimum(), clampedToInt(maximum));
    const int position = std::clamp(bar.value(), bar.minimum(), top);
    bar.setMaximum(top);
    bar.setValue(position);
}

// Qt ignores a value outside the range; a bar shows such a position as empty or full instead.
void WindowProgress::setPosition(QProgressBar& bar, std::int64_t position) {
    bar.setValue(int(std::clamp<std::int64_t>(position, bar.minimum(), bar.maximum())));
}

void WindowProgress::fill(QProgressBar& bar) {
    bar.setValue(bar.maximum());
}
