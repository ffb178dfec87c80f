/*
 * Produces the window's pictures in code, either painted on a transparent pixmap or taken from the
 * current style's standard icons. The results are returned by value and nothing is cached, so a
 * caller that needs a picture often should keep it. Pixmaps need a running GUI application, so
 * none of this may be called before it exists.
 */
#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <array>

namespace pictures {

namespace {

// The fill is required: a new QPixmap starts with undefined content.
QPixmap transparent(int size) {
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    return result;
}

// The painter ends with this function, so the pixmap is free to be copied when the caller returns
// it.
void drawStroke(QPixmap& target, const QColor& colour, const QPainterPath& path) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

}  // namespace

// The points are fixed for a square of 21 pixels; changing kValiditySize would not scale the tick.
QPixmap greenTick() {
    QPixmap result = transparent(kValiditySize);
    QPainterPath path;
    path.moveTo(4, 11);
    path.lineTo(9, 16);
    path.lineTo(17, 5);
    drawStroke(result, QColor(0, 160, 0), path);
    return result;
}

// The second moveTo starts a separate bar; a lineTo there would join the two.
QPixmap redCross() {
    QPixmap result = transparent(kValiditySize);
    QPainterPath path;
    path.moveTo(5, 5);
    path.lineTo(16, 16);
    path.moveTo(16, 5);
    path.lineTo(5, 16);
    drawStroke(result, QColor(220, 0, 0), path);
    return result;
}

QPixmap warning(const QStyle& style) {
    return style.standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kToolIconSize, kToolIconSize);
}

QIcon toolIcon(const QStyle& style, int index) {
    static constexpr std::array<QStyle::StandardPixmap, 8> kIcons = {
        QStyle::SP_DirHomeIcon,             // [1] Accueil
        QStyle::SP_DirIcon,                 // [2] Dossiers
        QStyle::SP_FileIcon,                // [3] Fichiers
        QStyle::SP_FileDialogContentsView,  // [4] Calculs
        QStyle::SP_FileDialogDetailedView,  // [5] Actions
        QStyle::SP_DialogApplyButton,       // [6] Résultats
        QStyle::SP_MessageBoxInformation,   // A Propos
        QStyle::SP_DialogCloseButton,       // Quitter
    };
    // at() throws std::out_of_range past 7, and for a negative index too, since the cast turns it
    // into a huge value.
    return style.standardIcon(kIcons.at(std::size_t(index)));
}

QPixmap solid(const QSize& size, const QColor& colour) {
    // A size such as 50 x 0 counts as empty and becomes 1 x 1, because a pixmap without area would
    // be null.
    QPixmap result(size.isEmpty() ? QSize(1, 1) : size);
    result.fill(colour);
    return result;
}

}  // namespace pictures
