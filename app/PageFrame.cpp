// The frame of the window: the validity pictures, the tool bar, the page control and the page headers.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Pictures.h"
#include "widgets/DirField.h"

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

// Captions, handlers and icons are matched by position: index i serves tb(i + 1) in both tables
// and in pictures::toolIcon, so an entry moved in one has to move in the others.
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
        auto* tool = new QToolButton(ToolBar1_);
        tool->setObjectName(QStringLiteral("tb%1").arg(i + 1));
        tool->setGeometry(0, i * kToolHeight, kToolWidth, kToolHeight);
        tool->setText(QString::fromUtf8(kCaptions[std::size_t(i)]));
        tool->setIcon(pictures::toolIcon(*style(), i));
        tool->setIconSize({pictures::kToolIconSize, pictures::kToolIconSize});
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setAutoRaise(true);
        // The pressed state only shows the current page; tb8 ends the program.
        tool->setCheckable(i < kPageCount);
        // A click on a checkable button changes its state first, so toolToggled runs before the
        // handler; a button that is not checkable reaches its handler alone.
        connect(tool, &QToolButton::clicked, this, kHandlers[std::size_t(i)]);
        // Assistive technology toggles a checkable button without clicking it: that shows the page too.
        if (i < kPageCount)
            connect(tool, &QToolButton::toggled, this, [this, i](bool pressed) { toolToggled(i, pressed); });
        tools_[std::size_t(i)] = tool;
    }
}

// The order of kPages fixes the page indexes, which the buttons share: TS9 sits at index 6, like
// the button tb7, although its name skips two numbers.
void TF::buildPageControl() {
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
    // The pages are created before the builders run because buildMainPage, for one, takes its page
    // from pages_[0]. The signal is connected after this loop, so adding the tabs does not call
    // syncToolBar.
    for (std::size_t i = 0; i < kPages.size(); ++i)
        pages_[i] =
            ui::page(PageControl0_, QString::fromUtf8(kPages[i].first), QString::fromUtf8(kPages[i].second));
    // However a page comes up (a button, a shortcut, a search's lines, an execution), its button is pressed.
    connect(PageControl0_, &QTabWidget::currentChanged, this, &TF::syncToolBar);
    buildMainPage();
    buildDirectoriesPage();
    buildFilesPage();
    buildComputePage();
    buildActionsPage();
    buildResultsPage();
    buildAboutPage();
}

// The last digit is appended after arg() has run: inside the pattern, %11 would be read as place
// marker 11. Page 1 gets lbDesc11 for the title and lbDesc12 for the text, which ends at 20 + 28 =
// 48; buildMainPage starts its tabs at 50.
void TF::buildPageHeader(QWidget* page, int number, const QString& description) {
    ui::boldLabel(page, QStringLiteral("lbDesc%1").arg(number) + '1',
                  QStringLiteral("[%1] Description :").arg(number), {8, 4, 300, 16});
    ui::wrappedLabel(page, QStringLiteral("lbDesc%1").arg(number) + '2', description, {8, 20, 670, 28});
}

// Needs buildPictures and the page builders to have run, since it reads the two labels and
// dereferences the path edit of each side and target. A DirField ties together controls that were
// built separately: a path, its indicator and its two buttons.
void TF::wireDirFields() {
    const QPixmap ok = imgOK_->pixmap();
    const QPixmap bad = imgBAD_->pixmap();
    platform::FileOps& ops = platform::systemFileOps();
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        WorkingSide& side = sides_[i];
        // The first side, i = 0, asks for [R1], and its field is named edDossier1Field after the
        // edit.
        const QString title = QStringLiteral("Sélectionnez le répertoire [R%1] :").arg(i + 1);
        side.field =
            new DirField(side.path, side.indicator, side.browse, side.explore, title, ok, bad, ops, this);
        side.field->setObjectName(side.path->objectName() + QStringLiteral("Field"));
    }
    for (TargetDir& dir : targets_) {
        const QString title = QStringLiteral("Sélectionnez le répertoire [%1] :").arg(ui::qs(dir.promptName));
        dir.field = new DirField(dir.path, dir.indicator, dir.browse, dir.explore, title, ok, bad, ops, this);
        dir.field->setObjectName(dir.path->objectName() + QStringLiteral("Field"));
    }
}
