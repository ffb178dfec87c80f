// The pictures the window draws at start instead of shipping image files.
#pragma once

#include <QIcon>
#include <QPixmap>

class QStyle;

namespace pictures {

inline constexpr int kValiditySize = 21;
inline constexpr int kToolIconSize = 32;

QPixmap greenTick();  // imgOK: the directory exists
QPixmap redCross();   // imgBAD: it does not; a click offers to create it
QPixmap warning(const QStyle& style);
// The icon of tool button `index` (0 for tb1 ... 7 for tb8).
QIcon toolIcon(const QStyle& style, int index);
// A pixmap of `size` in one solid colour, as the background images are filled.
QPixmap solid(const QSize& size, const QColor& colour);

}  // namespace pictures
