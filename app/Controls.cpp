/*
 * Creates the controls the window's pages are made of, and converts texts and colours between the
 * core's forms and Qt's. Apart from page() and dirField(), the builders go through placed() for
 * name and geometry, then add what their kind of control needs. Richer builders rest on simpler
 * ones: pageHeader() on boldLabel() and wrappedLabel(), those two on label(). The Qt parent owns
 * what is built, so the returned pointers give access and are not to be deleted. Nothing is
 * remembered between calls.
 */
#include "app/Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/Pictures.h"
#include "engine/Catalogue.h"
#include "platform/FileSystem.h"
#include "widgets/DirField.h"
#include "widgets/LineView.h"

namespace ui {

bool initiallyChecked(std::string_view name) {
    return fopa::catalogue::initiallyChecked(fopa::catalogue::named(name));
}

QString initialText(std::string_view name) {
    return qs(fopa::catalogue::initialText(fopa::catalogue::named(name)));
}

namespace {

// Returns the pointer with its concrete type, so a builder can go on configuring the control
// without a cast.
template <typename Widget>
Widget* placed(Widget* widget, const QString& name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

QString qs(std::string_view utf8) {
    // The size is passed because a string_view need not end with a null character.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string str(const QString& text) {
    return text.toStdString();
}

QColor windowsColour(std::uint32_t value) {
    // kR1Colour, 14474480, is 0xDCDCF0: red 0xF0 = 240, green 220, blue 220. Bits above the low 24
    // are ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* result = placed(new QLabel(text, parent), name, geometry);
    // Otherwise QLabel guesses the format, and a text that looks like HTML would be rendered
    // instead of shown as it is.
    result->setTextFormat(Qt::PlainText);
    return result;
}

QLabel* boldLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    QLabel* result = label(parent, name, text, geometry);
    QFont font = result->font();
    font.setBold(true);
    result->setFont(font);
    return result;
}

QLabel* wrappedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    QLabel* result = label(parent, name, text, geometry);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return result;
}

QLabel* picture(QWidget* parent, const QString& name, const QRect& geometry) {
    return placed(new QLabel(parent), name, geometry);
}

ClickableImage* indicator(QWidget* parent, const QString& name, const QPoint& topLeft) {
    return placed(new ClickableImage(parent), name, QRect(topLeft, QSize(21, 21)));
}

QLineEdit* edit(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    return placed(new QLineEdit(text, parent), name, geometry);
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, bool checked,
                    const QRect& geometry) {
    auto* result = placed(new QCheckBox(caption, parent), name, geometry);
    // Set before anyone can connect to the new box, so the initial state triggers no handler.
    result->setChecked(checked);
    return result;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry) {
    return placed(new QPushButton(caption, parent), name, geometry);
}

QProgressBar* progressBar(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* result = placed(new QProgressBar(parent), name, geometry);
    result->setRange(0, 100);
    // A new QProgressBar holds -1, not 0.
    result->setValue(0);
    result->setTextVisible(false);
    return result;
}

LineView* memo(QWidget* parent, const QString& name, const QStringList& lines, const QRect& geometry) {
    auto* result = placed(new LineView(parent), name, geometry);
    result->setLines(lines);
    return result;
}

QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry) {
    return placed(new QGroupBox(caption, parent), name, geometry);
}

QGroupBox* colouredGroupBox(QWidget* parent, const QString& name, const QString& caption,
                            std::uint32_t colour, const QRect& geometry) {
    QGroupBox* box = groupBox(parent, name, caption, geometry);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, windowsColour(colour));
    box->setPalette(palette);
    // Without this a child widget does not paint its palette's Window colour, and the box would
    // stay uncoloured.
    box->setAutoFillBackground(true);
    return box;
}

QTabWidget* pageControl(QWidget* parent, const QString& name, const QRect& geometry) {
    return placed(new QTabWidget(parent), name, geometry);
}

QWidget* page(QTabWidget* control, const QString& name, const QString& caption) {
    // Created without parent or geometry: addTab() hands it to the tab control, which owns and
    // sizes it.
    auto* result = new QWidget;
    result->setObjectName(name);
    control->addTab(result, caption);
    return result;
}

void pageHeader(QWidget* page, int number, const QString& description) {
    // Page 4 gets lbDesc41 and lbDesc42. The last digit is appended after arg(), which would read
    // "%11" as marker 11.
    boldLabel(page, QStringLiteral("lbDesc%1").arg(number) + '1',
              QStringLiteral("[%1] Description :").arg(number), {8, 4, 300, 16});
    wrappedLabel(page, QStringLiteral("lbDesc%1").arg(number) + '2', description, {8, 20, 670, 28});
}

void fillBackground(QLabel* image, std::uint32_t colour) {
    // Resized first, as the pixmap is made to the label's new size. A later resize of the parent
    // is not followed until the next call.
    image->setGeometry(image->parentWidget()->contentsRect());
    image->setPixmap(pictures::solid(image->size(), windowsColour(colour)));
    image->lower();
}

DirField* dirField(QWidget* window, QLineEdit* edit, ClickableImage* indicator, QAbstractButton* browse,
                   QAbstractButton* explore, const QString& browseTitle, const ValidityPictures& pictures) {
    auto* field = new DirField(edit, indicator, browse, explore, browseTitle, pictures.ok, pictures.bad,
                               platform::systemFileOps(), window);
    // The edit must already have its object name here.
    field->setObjectName(edit->objectName() + QStringLiteral("Field"));
    return field;
}

}  // namespace ui
