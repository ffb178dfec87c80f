// Small builders for the window's controls: each control gets its documented name as object name and an
// absolute geometry, as the window is laid out at fixed pixel positions. Names for readers come from what
// is shown (widgets/AccessibleNames.h).
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QAbstractButton;
class QCheckBox;
class QPixmap;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class ClickableImage;
class DirField;
class LineView;

namespace ui {

// Core texts are UTF-8; the window holds QString.
QString qs(std::string_view utf8);
std::string str(const QString& text);
template <std::size_t N>
QStringList lines(const std::array<std::string_view, N>& texts) {
    QStringList result;
    for (std::string_view text : texts)
        result.append(qs(text));
    return result;
}

// The initial state of a control of the catalogue (pages/Catalogue): what the window builds it with.
bool initiallyChecked(std::string_view name);
QString initialText(std::string_view name);

// A Windows colour value: red in the low byte, blue in the high byte.
QColor windowsColour(std::uint32_t value);
// The colours of the boxes: pale red for R1, pale blue for R2, pale yellow for profiles.
inline constexpr std::uint32_t kR1Colour = 14474480;
inline constexpr std::uint32_t kR2Colour = 15785180;
inline constexpr std::uint32_t kProfileColour = 12316912;

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLabel* boldLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLabel* wrappedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLabel* picture(QWidget* parent, const QString& name, const QRect& geometry);
ClickableImage* indicator(QWidget* parent, const QString& name, const QPoint& topLeft);
QLineEdit* edit(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, bool checked,
                    const QRect& geometry);
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry);
QProgressBar* progressBar(QWidget* parent, const QString& name, const QRect& geometry);
LineView* memo(QWidget* parent, const QString& name, const QStringList& lines, const QRect& geometry);
// A group box in a solid colour, as the R1 (red), R2 (blue) and profile (yellow) boxes are.
QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry);
QGroupBox* colouredGroupBox(QWidget* parent, const QString& name, const QString& caption,
                            std::uint32_t colour, const QRect& geometry);
QTabWidget* pageControl(QWidget* parent, const QString& name, const QRect& geometry);
QWidget* page(QTabWidget* control, const QString& name, const QString& caption);
// The "[n] Description :" title of a tool page and its text below.
void pageHeader(QWidget* page, int number, const QString& description);
// Fills a background image in `colour` over the inside of its group box, below the caption, behind the rest.
void fillBackground(QLabel* image, std::uint32_t colour);

// The validity pictures every directory field copies (imgOK, imgBAD).
struct ValidityPictures {
    const QPixmap& ok;
    const QPixmap& bad;
};
// Wires a directory's edit, indicator, browse and explore buttons, named after the edit ("edDossier1Field"),
// below `window`. Whether the directory exists, and its creation from the indicator, go through the
// system's file operations.
DirField* dirField(QWidget* window, QLineEdit* edit, ClickableImage* indicator, QAbstractButton* browse,
                   QAbstractButton* explore, const QString& browseTitle, const ValidityPictures& pictures);

}  // namespace ui
