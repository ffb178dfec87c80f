// The about page: titles, version, contact lines, the introduction and the three cube images, which turn
// while the page shows.
#include "app/AboutPage.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <chrono>

#include "app/Controls.h"
#include "app/KeyboardShortcuts.h"
#include "app/Pictures.h"
#include "engine/Texts.h"

namespace {

QLabel* title(QWidget* page, const QString& name, const QString& text, int pointSize, const QRect& geometry) {
    QLabel* label = ui::boldLabel(page, name, text, geometry);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// A uniformly drawn integer below the bound, from the program's generator.
fopa::RandomBelow drawingFrom(std::mt19937& generator) {
    return [&generator](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(generator); };
}

QColor colourOf(fopa::Colour colour) {
    return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}

// The whole image in the button face, then each edge with a one-pixel pen, in order: a later edge covers an
// earlier one where they cross.
QPixmap paintFrame(const fopa::CubeFrame& frame, const QColor& buttonFace) {
    QPixmap image(frame.image.width, frame.image.height);
    image.fill(buttonFace);
    QPainter painter(&image);
    for (const fopa::Segment& segment : frame.segments) {
        painter.setPen(QPen(colourOf(segment.colour), 1));
        painter.drawLine(QPoint(segment.from.x, segment.from.y), QPoint(segment.to.x, segment.to.y));
    }
    return image;
}

}  // namespace

AboutPage::AboutPage(QWidget& window, QWidget* page) : window_(window) {
    title(page, QStringLiteral("lbAboutTitre1"), QStringLiteral("Folderpact"), 24, {16, 8, 218, 44});
    title(page, QStringLiteral("lbAboutTitre2"), QStringLiteral("a.k.a"), 12, {20, 54, 120, 22});
    title(page, QStringLiteral("lbAboutTitre3"), QStringLiteral("FoPa"), 24, {16, 76, 218, 44});
    // Its design-time text is replaced at creation.
    lbAboutVersion_ = ui::label(page, QStringLiteral("lbAboutVersion"), QStringLiteral("Version 0.0.0"),
                                {20, 126, 200, 18});
    lbAboutInfos_ = ui::wrappedLabel(page, QStringLiteral("lbAboutInfos"), QString(), {240, 12, 190, 150});
    const std::array<QRect, 3> cubeGeometry = {{{519, 4, 160, 160}, {443, 14, 64, 64}, {443, 96, 64, 64}}};
    for (std::size_t i = 0; i < cubes_.size(); ++i) {
        cubes_[i] = ui::picture(page, QStringLiteral("img3D%1").arg(i + 1), cubeGeometry[i]);
        cubes_[i]->setPixmap(
            pictures::solid(cubeGeometry[i].size(), window_.palette().color(QPalette::Button)));
    }
    lbModeEmploi_ = ui::wrappedLabel(page, QStringLiteral("lbModeEmploi"), QString(), {8, 172, 675, 334});
    // Starts disabled; the first showing of the page enables it and nothing stops it afterwards.
    Timer3D_ = new QTimer(page);
    Timer3D_->setObjectName(QStringLiteral("Timer3D"));
    Timer3D_->setInterval(fopa::kTimer3DIntervalMs);
    connect(Timer3D_, &QTimer::timeout, this, &AboutPage::tick);
}

void AboutPage::start() {
    random_.seed(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    lbModeEmploi_->setText(ui::qs(fopa::texts::kIntroduction) + QStringLiteral("\r\n\r\n") + shortcutsHelp());
    lbAboutVersion_->setText(QStringLiteral("Version ") + ui::qs(fopa::texts::kVersion));
    lbAboutInfos_->setText(ui::qs(fopa::texts::kAboutInfos));
}

void AboutPage::shown() {
    fopa::showAbout(about_, drawingFrom(random_));
    Timer3D_->start();
}

void AboutPage::tick() {
    const auto frames = fopa::timer3DTick(about_, drawingFrom(random_));
    const QColor buttonFace = window_.palette().color(QPalette::Button);
    for (std::size_t i = 0; i < frames.size(); ++i)
        cubes_[i]->setPixmap(paintFrame(frames[i], buttonFace));
}
