// The filters in the window: a scan takes its side's pattern list and bounds, and the "Exclus" page shows
// what it left out, each entry with its rule, under the count by rule.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

class FilterWindow : public testing::Test {
protected:
    Dialogs::ScriptedDialogs dialogs;

    QString text(const char* name) { return textOf(control(tf, name)); }
    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(FilterWindow, TheLeftOutPageNamesEachEntryWithItsRule) {
    tree.file("r2/keep.txt", "k");
    tree.file("r2/x.tmp", "x");
    tree.file("r2/big.txt", std::string(3000, 'b'));
    tree.file("r2/node_modules/m.txt", "m");
    setText("edDossier2", tree.path("r2"));
    setText("EditFiltre2", "*.*;!*.tmp;!node_modules/");
    setText("edTailleMax2", "2k");
    control<QCheckBox>(tf, "cbListingR2")->setChecked(true);
    control<QPushButton>(tf, "btOKR2")->click();

    EXPECT_EQ(text("lbFic2Find"), "Fichiers trouvés : 1");
    EXPECT_EQ(control<QLabel>(tf, "lbExclus2")->toolTip(),
              "Exclus : 3 (!*.tmp : 1, !node_modules/ : 1, Taille max : 2k : 1)");
    QStringList lines = text("mmExclus2").split('\n');
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"/big.txt  <= Taille max : 2k", "/node_modules/  <= !node_modules/",
                                  "/x.tmp  <= !*.tmp"}));
    EXPECT_EQ(text("mmExclus1"), "Les exclus de R1 s'afficheront ici !");  // not scanned
    for (const Dialogs::Shown& shown : Dialogs::shown())
        EXPECT_NE(shown.kind, "message") << shown.text.toStdString();
}

}  // namespace
}  // namespace fopa::test
