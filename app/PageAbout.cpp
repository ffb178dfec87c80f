// The about page: titles, version, contact lines, the introduction and the three cube images.
#include <QLabel>

#include "app/Controls.h"
#include "app/Main.h"
#include "app/Pictures.h"

namespace {

// The label's font is copied, resized and set again, so only the point size changes and the bold
// from ui::boldLabel is kept.
QLabel* title(QWidget* page, const QString& name, const QString& text, int pointSize, const QRect& geometry) {
    QLabel* label = ui::boldLabel(page, name, text, geometry);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

}  // namespace

// Everything is parented to pages_[6] at fixed pixel positions. lbAboutInfos_ and lbModeEmploi_
// are created with empty text and nothing here fills them.
void TF::buildAboutPage() {
    QWidget* page = pages_[6];
    title(page, QStringLiteral("lbAboutTitre1"), QStringLiteral("Folderpact"), 24, {16, 8, 218, 44});
    title(page, QStringLiteral("lbAboutTitre2"), QStringLiteral("a.k.a"), 12, {20, 54, 120, 22});
    title(page, QStringLiteral("lbAboutTitre3"), QStringLiteral("FoPa"), 24, {16, 76, 218, 44});
    // Its design-time text is replaced at creation.
    lbAboutVersion_ = ui::label(page, QStringLiteral("lbAboutVersion"), QStringLiteral("Version 0.0.0"),
                                {20, 126, 200, 18});
    lbAboutInfos_ = ui::wrappedLabel(page, QStringLiteral("lbAboutInfos"), QString(), {240, 12, 190, 150});
    // Matched to cubes_ by index. The loop below runs to cubes_.size(), so a longer cubes_ needs
    // an entry here first.
    const std::array<QRect, 3> cubeGeometry = {{{519, 4, 160, 160}, {443, 14, 64, 64}, {443, 96, 64, 64}}};
    for (std::size_t i = 0; i < cubes_.size(); ++i) {
        cubes_[i] = ui::picture(page, QStringLiteral("img3D%1").arg(i + 1), cubeGeometry[i]);
        // A plain pixmap in the palette's button colour, exactly as large as its label, stands in
        // the place of the image.
        cubes_[i]->setPixmap(pictures::solid(cubeGeometry[i].size(), palette().color(QPalette::Button)));
    }
    lbModeEmploi_ = ui::wrappedLabel(page, QStringLiteral("lbModeEmploi"), QString(), {8, 172, 675, 334});
}
