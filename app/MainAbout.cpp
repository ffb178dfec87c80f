// The about page's three turning cubes: the geometry comes from pages/TabAbout, the window only paints.
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <random>

#include "app/Main.h"

namespace {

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

void TF::wireAbout() {
    // Starts disabled; the first showing of the page enables it and nothing stops it afterwards.
    Timer3D_ = new QTimer(this);
    Timer3D_->setObjectName(QStringLiteral("Timer3D"));
    Timer3D_->setInterval(fopa::kTimer3DIntervalMs);
    connect(Timer3D_, &QTimer::timeout, this, &TF::Timer3DTimer);
    connect(PageControl0_, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl0_->currentWidget() == pages_[6]) TS9Show();
    });
}

void TF::TS9Show() {
    fopa::showAbout(about_, drawingFrom(random_));
    Timer3D_->start();
}

void TF::Timer3DTimer() {
    const auto frames = fopa::timer3DTick(about_, drawingFrom(random_));
    const QColor buttonFace = palette().color(QPalette::Button);
    for (std::size_t i = 0; i < frames.size(); ++i)
        cubes_[i]->setPixmap(paintFrame(frames[i], buttonFace));
}
