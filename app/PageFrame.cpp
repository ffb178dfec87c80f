// The frame of the window: the validity pictures, the tool bar, and the page control with its pages.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/AboutPage.h"
#include "app/ChoicePages.h"
#include "app/ComputePage.h"
#include "app/Controls.h"
#include "app/ExecutionPages.h"
#include "app/HomePage.h"
#include "app/Main.h"
#include "app/Pictures.h"
#include "widgets/AccessibleNames.h"

namespace {

// Sets the width of the bar and its buttons as well as the left edge of the page control, so a new
// value moves the pages along with the bar.
constexpr int kToolWidth = 109;
// Height and vertical step of the buttons: the one at index 2, tb3, starts at 2 * 38 = 76.
constexpr int kToolHeight = 38;

}  // namespace

// Must run before wireDirFields, which takes the pixmaps back out of these two labels.
void TF::buildPictures() {
    // Hidden: every validity indicator copies one of these two.
    imgOK_ =
        ui::picture(this, QStringLiteral("imgOK"), {0, 0, pictures::kValiditySize, pictures::kValiditySize});
    imgOK_->setPixmap(pictures::greenTick());
    imgOK_->hide();
    imgBAD_ =
        ui::picture(this, QStringLiteral("imgBAD"), {0, 0, pictures::kValiditySize, pictures::kValiditySize});
    imgBAD_->setPixmap(pictures::redCross());
    imgBAD_->hide();
}

void TF::buildToolBar() {
    static const std::array<const char*, kToolCount> kCaptions = {
        " [1] Accueil ", " [2] Dossiers ",  " [3] Fichiers ", " [4] Calculs ",
        " [5] Actions ", " [6] Résultats ", " A Propos ",     " Quitter ",
    };
    static constexpr std::array<void (TF::*)(), kToolCount> kHandlers = {
        &TF::tb1Click, &TF::tb2Click, &TF::tb3Click, &TF::tb4Click,
        &TF::tb5Click, &TF::tb6Click, &TF::tb7Click, &TF::tb8Click,
    };
    ToolBar1_ = new QWidget(this);
    ToolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1_->setGeometry(0, 0, kToolWidth, kClientHeight);
    // A condensed face keeps the widest caption beside its 32-pixel icon within the bar's width.
    QFont condensed = ToolBar1_->font();
    condensed.setStretch(QFont::Condensed);
    condensed.setPointSizeF(7.5);
    ToolBar1_->setFont(condensed);
    for (int i = 0; i < kToolCount; ++i) {
        // The page buttons read as buttons that hold the page on screen; Quitter is a plain button.
        QToolButton* tool = i < kPageCount ? new PageButton(ToolBar1_) : new QToolButton(ToolBar1_);
        tool->setObjectName(QStringLiteral("tb%1").arg(i + 1));
        tool->setGeometry(0, i * kToolHeight, kToolWidth, kToolHeight);
        tool->setText(QString::fromUtf8(kCaptions[std::size_t(i)]));
        tool->setIcon(pictures::toolIcon(*style(), i));
        tool->setIconSize({pictures::kToolIconSize, pictures::kToolIconSize});
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setAutoRaise(true);
        // The pressed state only shows the current page; tb8 ends the program.
        tool->setCheckable(i < kPageCount);
        connect(tool, &QToolButton::clicked, this, kHandlers[std::size_t(i)]);
        // Assistive technology toggles a checkable button without clicking it: that shows the page too.
        if (i < kPageCount)
            connect(tool, &QToolButton::toggled, this, [this, i](bool pressed) { toolToggled(i, pressed); });
        tools_[std::size_t(i)] = tool;
    }
}

void TF::buildPages() {
    PageControl0_ = ui::pageControl(this, QStringLiteral("PageControl0"),
                                    {kToolWidth, 0, kClientWidth - kToolWidth, kClientHeight});
    PageControl0_->setDocumentMode(true);
    static const std::array<std::pair<const char*, const char*>, kPageCount> kPages = {{
        {"TS1", "Page Principale"},
        {"TS2", "Répertoires"},
        {"TS3", "Fichiers"},
        {"TS4", "Calculs"},
        {"TS5", "Actions"},
        {"TS6", "Résultats"},
        {"TS9", "A propos"},
    }};
    for (std::size_t i = 0; i < kPages.size(); ++i)
        pages_[i] =
            ui::page(PageControl0_, QString::fromUtf8(kPages[i].first), QString::fromUtf8(kPages[i].second));
    // However a page comes up (a button, a shortcut, a search's lines, an execution), its button is pressed.
    connect(PageControl0_, &QTabWidget::currentChanged, this, &TF::syncToolBar);
    home_ = std::make_unique<HomePage>(*this, pages_[0]);
    choices_ = std::make_unique<ChoicePages>(*this, pages_[1], pages_[2]);
    home_->setLastScannedLabels(choices_->lastScannedLabel(0), choices_->lastScannedLabel(1));
    connect(choices_->nextButton(), &QPushButton::clicked, this, &TF::tb4Click);
    compute_ = std::make_unique<ComputePage>(pages_[3], choices_->groups());
    execution_ = std::make_unique<ExecutionPages>(pages_[4], pages_[5]);
    about_ = std::make_unique<AboutPage>(*this, pages_[6]);
}
