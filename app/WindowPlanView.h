// The computation page as the search passes see it: the planned-action lines written into the directory or
// the file view, and the named progress bars of the window.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Ports.h"

class QCheckBox;
class QProgressBar;
class QTabWidget;
class QWidget;
class LineView;

// One planned-action line: the code, the bold verb and the paths joined by two spaces, in the view of its
// display kind, each piece in a column aligned with the other lines'. Writing a line brings up page [4]
// "Calculs" on its "Listing" sub-page (the tool bar follows the page), unless the user has shown another page
// since the search began; while the view's scroll box is checked the view takes the focus and follows its
// last line.
class WindowPlanView final : public fopa::PlanView {
public:
    // Finds the pages, views and scroll boxes below `window` by their names.
    WindowPlanView(QWidget& window, fopa::Pump& pump);

    void showPlannedAction(const std::string& piece1, fopa::Colour colour1, const std::string& piece2,
                           fopa::Colour colour2, const std::string& piece3, fopa::Colour colour3,
                           const std::string& piece4, fopa::Colour colour4, int displayKind) override;

    // The bounds of a search. They nest ("Lancer Recherche" runs both searches): the outermost counts.
    void searchStarted();
    void searchEnded();

private:
    struct View {
        LineView* lines;
        QCheckBox* scroll;
    };
    void bringUpListing();
    View viewOf(int displayKind) const;

    fopa::Pump& pump_;
    QTabWidget* pageControl0_;
    QWidget* computePage_;  // TS4
    QTabWidget* pageControl4_;
    QWidget* listingPage_;  // TS42
    View directories_;      // reRep, cbRepScroll
    View files_;            // reFic, cbFicScroll
    int searches_ = 0;      // searches under way, nested
    bool following_ = false;
    // The pages as the lines last left them: any other page means the user moved.
    QWidget* lastPage_ = nullptr;
    QWidget* lastSubPage_ = nullptr;
};

// Every named progress bar of the window (pbA ... pbG, pbRes, pbExport). Positions outside the range show
// as an empty or a full bar, and 64-bit values beyond the bar's range are held at its ends.
class WindowProgress final : public fopa::Progress {
public:
    explicit WindowProgress(QWidget& window);

    void setMaximum(const std::string& bar, std::int64_t maximum) override;
    void setPosition(const std::string& bar, std::int64_t position) override;
    void step(const std::string& bar) override;
    void fill(const std::string& bar) override;

    // The same rules for a bar the caller holds.
    static void setMaximum(QProgressBar& bar, std::int64_t maximum);
    static void setPosition(QProgressBar& bar, std::int64_t position);
    static void fill(QProgressBar& bar);

private:
    // A bar and the position the logic gave it; the widget shows it only when the difference can be seen.
    struct Bar {
        QProgressBar* widget;
        std::int64_t position = 0;
        int shown = 0;  // the value last given to the widget: another value means someone else moved it
    };
    Bar* barOf(const std::string& name);

    std::unordered_map<std::string, Bar> bars_;
};
