// A captioned group of exclusive choices that reports its item index, as the rule groups need.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;
class QButtonGroup;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    int count() const { return int(items_.size()); }

    // -1 when nothing is selected.
    int itemIndex() const { return index_; }
    // Selects the item (-1 clears); notifies through clicked() like a click does, whenever the index changes.
    void setItemIndex(int index);

    void setColumns(int columns);

signals:
    // After a click on an item or a programmatic change of the item index.
    void clicked();

private:
    void rebuild();
    void showIndex();  // checks the button of index_, or none
    void placeTabStop();
    void nameButtons();  // "<groupName>_<index>"
    QStringList items_;
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int index_ = -1;
    int columns_ = 1;
};
