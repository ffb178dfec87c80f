#include "widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "widgets/DirField.h"
#include "widgets/LineView.h"

namespace {

// Marks a name this pass gave, so that a second pass may replace it.
constexpr const char* kGivenName = "fopaReaderName";

QString withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A button's caption says all it means, colon included ("Répertoires : Défiler Automatiquement").
QString captionWords(const QString& caption) {
    QString words = withoutMnemonics(caption).simplified();
    while (words.endsWith(QLatin1Char(':')))
        words.chop(1);
    return words.trimmed();
}

bool namedByCode(const QWidget* widget) {
    const QString name = widget->accessibleName();
    return !name.isEmpty() && name != widget->objectName() && !widget->property(kGivenName).toBool();
}

// The captions around a widget, nearest first: group box titles and the captions of the pages it sits on.
QStringList captionsAround(const QWidget* widget) {
    QStringList captions;
    for (const QWidget* child = widget; child->parentWidget() && !child->isWindow();
         child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (const auto* box = qobject_cast<const QGroupBox*>(parent);
            box && !box->title().trimmed().isEmpty())
            captions.append(readerWords(box->title()));
        // A page of a tab widget sits in its stack: the stack's parent is the tab widget.
        if (const auto* tabs = qobject_cast<const QTabWidget*>(parent ? parent->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(const_cast<QWidget*>(child));
            if (index >= 0) captions.append(readerWords(tabs->tabText(index)));
        }
    }
    captions.removeAll(QString());
    return captions;
}

// "R1" or "R2" when the nearest caption around the widget that names a side names that one alone (a page
// "R1 = R2" is of both).
QString sideOf(const QWidget* widget) {
    static const QRegularExpression side(QStringLiteral("\\bR([12])\\b"));
    for (const QString& caption : captionsAround(widget)) {
        QSet<QString> sides;
        for (QRegularExpressionMatchIterator it = side.globalMatch(caption); it.hasNext();)
            sides.insert(it.next().captured(1));
        if (sides.size() > 1) return {};
        if (sides.size() == 1) return QStringLiteral("R") + *sides.begin();
    }
    return {};
}

bool overlaps(int firstBegin, int firstEnd, int secondBegin, int secondEnd) {
    return firstBegin < secondEnd && secondBegin < firstEnd;
}

// The label that reads as the widget's: its buddy, else the nearest label ending at its left on its row,
// else the nearest one just above it.
const QLabel* labelOf(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (!parent) return nullptr;
    const QRect area = widget->geometry();
    const QLabel* left = nullptr;
    const QLabel* above = nullptr;
    for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label == widget || label->text().trimmed().isEmpty() || label->focusPolicy() != Qt::NoFocus)
            continue;
        if (label->buddy() == widget) return label;
        const QRect box = label->geometry();
        const bool sameRow = box.top() <= area.center().y() + 4 && area.center().y() <= box.bottom() + 4;
        if (sameRow && box.right() <= area.left() + 4 && area.left() - box.right() < 200 &&
            (!left || box.right() > left->geometry().right()))
            left = label;
        const bool justAbove = box.bottom() <= area.top() + 4 && area.top() - box.bottom() <= 24;
        if (justAbove && overlaps(box.left(), box.right(), area.left(), area.right()) &&
            (!above || box.bottom() > above->geometry().bottom()))
            above = label;
    }
    return left ? left : above;
}

// What names a control before its side is added: buttons by their caption, the rest by their label, else
// by the box or page they fill.
QString ownWords(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QString caption = captionWords(button->text());
        if (!caption.isEmpty()) return caption;
        if (!button->toolTip().isEmpty()) return captionWords(button->toolTip());
    }
    // A tab widget is read by the page it lies on, not by the text above it.
    if (qobject_cast<const QTabWidget*>(widget)) {
        const QStringList around = captionsAround(widget);
        return around.isEmpty() ? QString() : around.first();
    }
    if (const QLabel* label = labelOf(widget)) return readerWords(label->text());
    if (const auto* view = qobject_cast<const LineView*>(widget); view && !view->placeholderText().isEmpty())
        return readerWords(view->placeholderText());
    const QStringList around = captionsAround(widget);
    return around.isEmpty() ? QString() : around.first();
}

QString kindPrefix(const QWidget* widget) {
    if (qobject_cast<const QProgressBar*>(widget)) return QStringLiteral("Progression : ");
    if (qobject_cast<const QTabBar*>(widget)) return QStringLiteral("Onglets : ");
    if (qobject_cast<const QTabWidget*>(widget)) return QStringLiteral("Pages : ");
    return {};
}

QString baseName(const QWidget* widget) {
    QString name = ownWords(widget);
    if (name.isEmpty()) return {};
    const QString side = sideOf(widget);
    if (!side.isEmpty() && !name.contains(side)) name += QLatin1Char(' ') + side;
    return kindPrefix(widget) + name;
}

// Controls a reader meets: those that take the focus, and those that only show a state.
bool readable(const QWidget* widget) {
    if (widget->isWindow()) return false;
    // A tab widget's own tab bar is read; its other parts (the page stack) are not controls.
    if (widget->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<const QTabBar*>(widget))
        return false;
    // The parts of a control (a combo box's edit, a scroll area's bars) are read with it.
    if (qobject_cast<const QComboBox*>(widget->parentWidget())) return false;
    if (qobject_cast<const QAbstractSlider*>(widget)) return false;
    if (qobject_cast<const QProgressBar*>(widget) || qobject_cast<const LineView*>(widget)) return true;
    return widget->focusPolicy() != Qt::NoFocus;
}

// Several controls would read alike: each takes the nearest caption around it that the others do not
// share, until the names differ or the captions run out.
void setApart(std::vector<std::pair<QWidget*, QString>>& named) {
    for (int level = 0; level < 4; ++level) {
        QHash<QString, int> uses;
        for (const auto& [widget, name] : named)
            ++uses[name];
        bool changed = false;
        for (auto& [widget, name] : named) {
            if (uses.value(name) < 2) continue;
            const QStringList around = captionsAround(widget);
            for (const QString& caption : around) {
                if (name.contains(caption)) continue;
                name += QStringLiteral(" (%1)").arg(caption);
                changed = true;
                break;
            }
        }
        if (!changed) return;
    }
}

// ---- tool buttons

// QAccessibleWidget is its own action interface.
class AccessibleToggleButton final : public QAccessibleWidget {
public:
    explicit AccessibleToggleButton(QToolButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        result.checkable = true;
        result.checked = button()->isChecked();
        result.pressed = button()->isDown();
        return result;
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return captionWords(button()->text());
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }
    void doAction(const QString& actionName) override {
        if (!button()->isEnabled()) return;
        if (actionName == pressAction() || actionName == toggleAction()) button()->click();
        if (actionName == setFocusAction()) button()->setFocus(Qt::OtherFocusReason);
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* toolButtonFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("PageButton")) return nullptr;
    auto* button = qobject_cast<PageButton*>(object);
    return button ? new AccessibleToggleButton(button) : nullptr;
}

}  // namespace

QString readerWords(const QString& caption) {
    QString words = withoutMnemonics(caption).simplified();
    // The hint after a dash and the value after a colon are not the control's name.
    if (const qsizetype dash = words.indexOf(QLatin1String(" - ")); dash > 0) words.truncate(dash);
    if (const qsizetype colon = words.indexOf(QLatin1Char(':')); colon > 0) words.truncate(colon);
    return words.trimmed();
}

void nameControlsForReaders(QWidget* root) {
    std::vector<std::pair<QWidget*, QString>> named;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!readable(widget) || namedByCode(widget)) continue;
        if (QString name = baseName(widget); !name.isEmpty()) named.emplace_back(widget, name);
    }
    setApart(named);
    for (const auto& [widget, name] : named) {
        widget->setAccessibleName(name);
        widget->setProperty(kGivenName, true);
    }
    // An editable combo box's edit is read as the combo box.
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        if (QLineEdit* edit = combo->lineEdit()) edit->setAccessibleName(combo->accessibleName());
    // An indicator says what it indicates: the state of the directory its edit names.
    for (DirField* field : root->findChildren<DirField*>())
        field->setSubject(field->edit()->accessibleName());
}

void registerAccessibleToolButtons() {
    static const bool installed = [] {
        QAccessible::installFactory(toolButtonFactory);
        return true;
    }();
    (void)installed;
}
