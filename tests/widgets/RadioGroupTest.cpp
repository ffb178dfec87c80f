/*
 * Checks how RadioGroup keeps its index, its buttons and its clicked signal in step, and how it
 * handles keyboard focus and lays out its items. The tests reach single buttons by object name,
 * built from the group's name and the item index, so a group must be named before its buttons are
 * looked up. Notifications are counted by an object connected after the starting state is set,
 * which leaves the setup out of the count.
 */
#include "widgets/RadioGroup.h"

#include <gtest/gtest.h>

#include "tests/widgets/QtPrinting.h"

#include <QGridLayout>
#include <QRadioButton>

namespace {

const QStringList kItems = {"Ne Rien Faire", "Supprimer", "Copier"};

struct Notified {
    int count = 0;
    // The connection keeps a pointer to this object, so it must stay where it was built and the
    // group must not emit clicked after it is gone.
    explicit Notified(RadioGroup& group) {
        QObject::connect(&group, &RadioGroup::clicked, [this] { ++count; });
    }
};

// For a group named "rgAA", index 2 looks for "rgAA_2"; the result is null when no button has that
// name.
QRadioButton* button(RadioGroup& group, int index) {
    return group.findChild<QRadioButton*>(group.objectName() + '_' + QString::number(index));
}

struct IndexCase {
    const char* name;
    int start;
    int set;  // setItemIndex argument
    int expectedIndex;
    int expectedNotifications;
    // GoogleTest finds this through the argument's type and prints the case name instead of raw
    // bytes.
    friend void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }
};

class RadioGroupIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(RadioGroupIndex, NotifiesOnlyWhenTheIndexChanges) {
    const IndexCase& c = GetParam();
    RadioGroup group("Groupe", kItems);
    group.setObjectName("rgAA");
    group.setItemIndex(c.start);
    Notified notified(group);

    group.setItemIndex(c.set);

    EXPECT_EQ(group.itemIndex(), c.expectedIndex);
    EXPECT_EQ(notified.count, c.expectedNotifications);
    // When -1 is expected, this demands that no button at all is checked.
    for (int i = 0; i < group.count(); ++i)
        EXPECT_EQ(button(group, i)->isChecked(), i == c.expectedIndex) << i;
}

// With three items, 7 is out of range and acts like -1: starting from 2 that is a change and
// notifies once, while 3 set when nothing was selected changes nothing and stays silent.
INSTANTIATE_TEST_SUITE_P(Cases, RadioGroupIndex,
                         testing::Values(IndexCase{"change", 0, 2, 2, 1}, IndexCase{"same", 1, 1, 1, 0},
                                         IndexCase{"clear", 1, -1, -1, 1}, IndexCase{"fromNone", -1, 0, 0, 1},
                                         IndexCase{"outOfRangeClears", 2, 7, -1, 1},
                                         IndexCase{"outOfRangeWhenNone", -1, 3, -1, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RadioGroup, ClickSelectsAndNotifiesEachTime) {
    RadioGroup group("Groupe", kItems);
    group.setObjectName("rgAB");
    Notified notified(group);

    button(group, 1)->click();
    EXPECT_EQ(group.itemIndex(), 1);
    button(group, 2)->click();
    EXPECT_EQ(group.itemIndex(), 2);
    // A click on the checked item is still a click.
    button(group, 2)->click();
    EXPECT_EQ(group.itemIndex(), 2);
    // Three clicks make three notifications although the index changed only twice, unlike
    // setItemIndex with an unchanged index.
    EXPECT_EQ(notified.count, 3);
}

// The buttons that Tab stops on: the selected item's alone, however it was selected.
std::vector<int> tabStops(RadioGroup& group) {
    std::vector<int> stops;
    for (int i = 0; i < group.count(); ++i)
        if (button(group, i)->focusPolicy() & Qt::TabFocus) stops.push_back(i);
    return stops;
}

TEST(RadioGroup, TabStopsOnceOnTheSelectedItem) {
    RadioGroup group("Groupe", kItems);
    group.setObjectName("rgAB");
    EXPECT_EQ(tabStops(group), std::vector<int>{0});  // nothing selected: the first
    group.setItemIndex(2);
    EXPECT_EQ(tabStops(group), std::vector<int>{2});
    button(group, 1)->click();
    EXPECT_EQ(tabStops(group), std::vector<int>{1});
    // Checks the button directly, bypassing click() and setItemIndex(), so the tab stop has to
    // follow the checked state itself.
    button(group, 0)->setChecked(true);  // as the arrow keys select
    EXPECT_EQ(tabStops(group), std::vector<int>{0});
    group.setItemIndex(-1);
    EXPECT_EQ(tabStops(group), std::vector<int>{0});
    for (int i = 0; i < group.count(); ++i)
        EXPECT_NE(button(group, i)->focusPolicy(), Qt::NoFocus) << i;  // a click still focuses any item
}

TEST(RadioGroup, ButtonsFollowTheGroupNameSetAfterTheItems) {
    RadioGroup group("Groupe", kItems);
    EXPECT_EQ(group.findChildren<QRadioButton*>().size(), kItems.size());
    // The buttons already exist here, so they can be found below only if they take on the new
    // name.
    group.setObjectName("rgGC");
    for (int i = 0; i < kItems.size(); ++i) {
        ASSERT_NE(button(group, i), nullptr) << i;
        EXPECT_EQ(button(group, i)->text(), kItems[i]);
    }
}

TEST(RadioGroup, NewItemsReplaceTheButtonsAndKeepAValidIndex) {
    RadioGroup group("Groupe", kItems);
    group.setObjectName("rgBA");
    group.setItemIndex(2);
    group.setItems({"a", "b"});
    // The old buttons must be gone at once; deletion left to the event loop would still show five.
    EXPECT_EQ(group.findChildren<QRadioButton*>().size(), 2);
    // Index 2 does not exist among two items, so the selection is dropped.
    EXPECT_EQ(group.itemIndex(), -1);
    EXPECT_EQ(button(group, 1)->text(), "b");
}

TEST(RadioGroup, ItemsRunDownEachColumnInTurn) {
    RadioGroup group("Groupe", {"a", "b", "c", "d", "e"});
    group.setObjectName("rgCA");
    group.setColumns(2);
    auto* grid = qobject_cast<QGridLayout*>(group.layout());
    ASSERT_NE(grid, nullptr);
    // Five items in two columns need three rows: "a" to "c" fill column 0, then "d" and "e" start
    // column 1.
    const int expected[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(button(group, i)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, expected[i][0]) << i;
        EXPECT_EQ(column, expected[i][1]) << i;
    }
}

}  // namespace
