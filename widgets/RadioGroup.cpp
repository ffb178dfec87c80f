#include "widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    setLayout(new QGridLayout);
    // idClicked comes from clicks, never from setChecked, so setItemIndex does not notify twice.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        index_ = id;
        emit clicked();
    });
    // Keeps the index right whatever checked the button; only clicks and setItemIndex notify.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked) return;
        index_ = id;
        placeTabStop();
    });
    // The window names the group after building it; the buttons follow so they can be found by name.
    connect(this, &QObject::objectNameChanged, this, &RadioGroup::nameButtons);
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : RadioGroup(parent) {
    setTitle(caption);
    setItems(items);
}

void RadioGroup::setItems(const QStringList& items) {
    items_ = items;
    rebuild();
}

void RadioGroup::setColumns(int columns) {
    columns_ = qMax(1, columns);
    rebuild();
}

void RadioGroup::setItemIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (index == index_) return;
    index_ = index;
    showIndex();
    emit clicked();
}

void RadioGroup::showIndex() {
    if (index_ >= 0) {
        buttons_[std::size_t(index_)]->setChecked(true);
        placeTabStop();
        return;
    }
    // An exclusive group refuses to uncheck its checked button; lift exclusivity for the moment.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_)
        button->setChecked(false);
    group_->setExclusive(true);
    placeTabStop();
}

// Tab stops once in the group, on its selected item (the first when none is); the arrow keys move the
// selection within it.
void RadioGroup::placeTabStop() {
    const std::size_t stop = index_ >= 0 ? std::size_t(index_) : 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioGroup::nameButtons() {
    const QString name = objectName();
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setObjectName(name.isEmpty() ? QString() : name + '_' + QString::number(i));
}

void RadioGroup::rebuild() {
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    auto* grid = static_cast<QGridLayout*>(layout());
    const int rows = (count() + columns_ - 1) / columns_;
    for (int i = 0; i < count(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        group_->addButton(button, i);
        // Items run down the first column, then the next, column after column.
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
        buttons_.push_back(button);
    }
    if (index_ >= count()) index_ = -1;
    showIndex();
    nameButtons();
}
