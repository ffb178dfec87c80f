// The fixed layout: every control of every page lies inside its parent, overlaps none of its siblings and
// has room for its text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "tests/widgets/QtPrinting.h"

namespace fopa::test {
namespace {

// Controls of our own (named, shown); Qt's inner parts carry no name or a "qt_" one. Background images lie
// under their group box's controls on purpose.
bool laidOut(const QWidget* widget) {
    const QString name = widget->objectName();
    return !widget->isHidden() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
           !name.startsWith(QLatin1String("imgBack"));
}

QList<QWidget*> laidOutChildren(const QWidget* parent) {
    QList<QWidget*> result;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (laidOut(child) && !child->isWindow()) result.append(child);
    return result;
}

// Room inside a parent: below the caption for a group box.
QRect roomOf(const QWidget* parent) {
    return qobject_cast<const QGroupBox*>(parent) ? parent->contentsRect() : parent->rect();
}

// Text that would be cut, or an empty text when it fits.
QString cutText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty()) return {};
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width() &&
                                                  label->sizeHint().height() <= label->height();
        return fits ? QString() : label->text();
    }
    if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        const bool fits =
            push->fontMetrics().horizontalAdvance(shownCaption(push->text())) + 2 * margin <= push->width() &&
            push->fontMetrics().height() + 4 <= push->height();
        return fits ? QString() : push->text();
    }
    if (const auto* button =
            qobject_cast<const QAbstractButton*>(widget))  // check boxes, radio and tool buttons
        return button->sizeHint().width() <= button->width() ? QString() : button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->fontMetrics().horizontalAdvance(box->title()) + 16 <= box->width() ? QString()
                                                                                       : box->title();
    return {};
}

void checkChildren(const QWidget* parent);

void checkContainer(const QWidget* widget) {
    if (auto* pages = qobject_cast<QTabWidget*>(const_cast<QWidget*>(widget))) {
        // A page control sizes only its current page.
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            checkChildren(pages->widget(i));
        }
        return;
    }
    if (qobject_cast<const QGroupBox*>(widget) || widget->metaObject() == &QWidget::staticMetaObject)
        checkChildren(widget);
}

void checkChildren(const QWidget* parent) {
    const QList<QWidget*> children = laidOutChildren(parent);
    const QRect room = roomOf(parent);
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QWidget* child = children[i];
        const std::string where =
            parent->objectName().toStdString() + "/" + child->objectName().toStdString();
        EXPECT_TRUE(room.contains(child->geometry())) << where << " leaves its parent";
        for (qsizetype j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(child->geometry().intersects(children[j]->geometry()))
                << where << " overlaps " << children[j]->objectName().toStdString();
        EXPECT_EQ(cutText(child), QString()) << where << " cuts its text";
        checkContainer(child);
    }
}

TEST(Layout, EveryControlFitsWithoutOverlapOrCutText) {
    TempTree home;
    ScopedEnv homeEnv("HOME", home.root());
    TF window;
    window.show();  // the page controls size their pages when shown
    QCoreApplication::processEvents();
    checkChildren(&window);
    const auto* pages = control<QTabWidget>(window, "PageControl0");
    EXPECT_EQ(pages->geometry().right(), window.width() - 1);
    EXPECT_EQ(control(window, "ToolBar1")->width() + pages->width(), window.width());
}

TEST(Layout, ToolButtonsAreStackedAtTheLeftEdge) {
    TempTree home;
    ScopedEnv homeEnv("HOME", home.root());
    TF window;
    for (int i = 0; i < 8; ++i) {
        const auto* tool = control<QToolButton>(window, QStringLiteral("tb%1").arg(i + 1));
        EXPECT_EQ(tool->geometry(), QRect(0, 38 * i, 109, 38)) << i;
        EXPECT_EQ(tool->iconSize(), QSize(32, 32));
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(tool->isCheckable(), i < 7);
    }
}

}  // namespace
}  // namespace fopa::test
