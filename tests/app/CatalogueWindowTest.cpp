// The catalogue of controls against the window: every control the engine reads or sets exists in the
// window under its name, of its kind, with the catalogue's initial value and items.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/Controls.h"
#include "engine/Catalogue.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// Goes from the catalogue to the window only: a widget that the catalogue does not list goes
// unnoticed here.
TEST(CatalogueInWindow, EveryControlExistsWithItsKindAndInitialValue) {
    TempTree home;
    // Set before the window is built, so that initial values depending on HOME come from the
    // temporary directory.
    ScopedEnv homeEnv{"HOME", home.root()};
    TF tf;
    for (const catalogue::Control& entry : catalogue::controls()) {
        const QString name = ui::qs(entry.name);
        SCOPED_TRACE(name.toStdString());
        // There is no default branch, so a kind added to the enum needs its own case here or its
        // controls pass unchecked.
        switch (entry.kind) {
            case catalogue::Kind::Check: {
                // findChild matches class and name together, so a control of the right name but
                // another kind also gives null.
                auto* box = tf.findChild<QCheckBox*>(name);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->isChecked(), catalogue::initiallyChecked(entry));
                break;
            }
            case catalogue::Kind::Text: {
                auto* edit = tf.findChild<QLineEdit*>(name);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(ui::str(edit->text()), catalogue::initialText(entry));
                break;
            }
            case catalogue::Kind::Choice: {
                auto* group = tf.findChild<RadioGroup*>(name);
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->itemIndex(), catalogue::initialIndex(entry));
                // Checked before the items are compared, since value() yields an empty string for
                // an index past the end.
                ASSERT_EQ(std::size_t(group->count()), entry.items.size());
                for (std::size_t i = 0; i < entry.items.size(); ++i)
                    EXPECT_EQ(ui::str(group->items().value(int(i))), entry.items[i]);
                break;
            }
            // For lists only the presence of a combo box is checked, not its contents.
            case catalogue::Kind::List:
                EXPECT_NE(tf.findChild<QComboBox*>(name), nullptr);
                break;
        }
    }
}

}  // namespace
}  // namespace fopa::test
