// The choice model in the window: the rule groups on their sub-pages, the recap labels that follow them,
// the interlocks of the duplicate criteria, and the Choices port that reads all of it live.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QCheckBox>
#include <QLineEdit>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/RadioGroup.h"

namespace fopa::test {
namespace {

// A window built with HOME set to an empty temporary directory. home and homeEnv must stay
// declared before tf, whose initial paths are derived from HOME.
class ChoiceModel : public testing::Test {
protected:
    RadioGroup* group(const char* name) { return control<RadioGroup>(tf, name); }
    QCheckBox* box(const char* name) { return control<QCheckBox>(tf, name); }
    QString text(const QString& name) { return textOf(control(tf, name)); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TF tf;
};

// Where each group lives, its caption and its last item.
struct GroupCase {
    // The two letters from which the names are formed: "GA" gives the group rgGA, the recap label
    // lbRecapGA and the heading lbGroupGA.
    const char* code;
    const char* page;
    // Compared exactly, including the two blanks on either side.
    const char* caption;
    // Counts the do-nothing item numbered 00, so the last item's number is one less: 14 items in
    // GA end at [GA.13].
    int count;
    const char* lastItem;
};

const GroupCase kGroups[] = {
    {"AA", "TS21", "  Actions Classiques  ", 4, "[AA.03] Supprimer R2 et conserver R1"},
    {"AB", "TS21", "  Actions Supplémentaires  ", 3, "[AB.02] Supprimer ce répertoire dans RAB"},
    {"AC", "TS21", "  Actions Supplémentaires  ", 3, "[AC.02] Supprimer ce répertoire dans RAC"},
    {"BA", "TS22", "  Actions Classiques  ", 4, "[BA.03] Supprimer R1 et créer R2"},
    {"BB", "TS22", "  Actions Supplémentaires  ", 3, "[BB.02] Supprimer ce répertoire dans RB"},
    {"CA", "TS22", "  Actions Classiques  ", 4, "[CA.03] Supprimer R2 et créer R1"},
    {"CB", "TS22", "  Actions Supplémentaires  ", 3, "[CB.02] Supprimer ce répertoire dans RC"},
    {"DA", "TS31", "  Actions Classiques  ", 4, "[DA.03] Supprimer F2 et conserver F1"},
    {"DB", "TS31", "  Actions Supplémentaires  ", 4, "[DB.03] Déplacer F1 dans RDB"},
    {"DC", "TS31", "  Actions Supplémentaires  ", 4, "[DC.03] Déplacer F2 dans RDC"},
    {"EA", "TS32", "  Actions Classiques  ", 4, "[EA.03] Déplacer F1 vers F2"},
    {"EB", "TS32", "  Actions Supplémentaires  ", 4, "[EB.03] Déplacer F1 dans RE"},
    {"FA", "TS32", "  Actions Classiques  ", 4, "[FA.03] Déplacer F2 vers F1"},
    {"FB", "TS32", "  Actions Supplémentaires  ", 4, "[FB.03] Déplacer F2 dans RF"},
    {"GA", "TS34", "  Actions Classiques  ", 14, "[GA.13] Déplacer - récent vers + récent"},
    {"GB", "TS34", "  Actions Supplémentaires pour F1  ", 4, "[GB.03] Déplacer F1 dans RGb"},
    {"GC", "TS34", "  Actions Supplémentaires pour F2  ", 4, "[GC.03] Déplacer F2 dans RGc"},
};

// The first item's text is built from the code and the last one is taken from the table; together
// with the count they pin both ends of each list. The recap label must already show item 00 before
// anything has been clicked.
TEST_F(ChoiceModel, EachGroupSitsOnItsSubPageBesideItsNameAndStartsOnDoNothing) {
    for (const GroupCase& c : kGroups) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(c.code);
        auto* radio = control<RadioGroup>(tf, "rg" + code);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->parentWidget()->objectName(), c.page);
        EXPECT_EQ(radio->title(), QString::fromUtf8(c.caption));
        ASSERT_EQ(radio->count(), c.count);
        EXPECT_EQ(radio->items().first(), "[" + code + ".00] Ne Rien Faire");
        EXPECT_EQ(radio->items().last(), QString::fromUtf8(c.lastItem));
        EXPECT_EQ(radio->itemIndex(), 0);
        EXPECT_EQ(text("lbRecap" + code), "[" + code + ".00] Ne Rien Faire");
        const QLabel* letters = control<QLabel>(tf, "lbGroup" + code);
        EXPECT_EQ(letters->text(), code);
        EXPECT_EQ(letters->parentWidget(), radio->parentWidget());
        EXPECT_TRUE(letters->font().bold());
    }
}

TEST_F(ChoiceModel, SelectingAnItemShowsItOnTheRecapPage) {
    // AA comes twice, first with item 2 and then with 0, to show that the recap also follows a
    // return to doing nothing.
    const std::pair<const char*, int> selections[] = {{"GA", 13}, {"AA", 2}, {"DC", 3}, {"AA", 0}};
    for (const auto& [code, item] : selections) {
        const QString name = QString::fromLatin1(code);
        // The temporary byte array lives until the end of the full expression, long enough for the
        // lookup by const char*.
        RadioGroup* radio = group(("rg" + name).toLatin1());
        // A click on the radio button, as the user does it.
        control<QAbstractButton>(*radio, "rg" + name + "_" + QString::number(item))->click();
        EXPECT_EQ(text("lbRecap" + name), radio->items()[item]) << code;
    }
    // The loop compares the label with the group's own items; these literals also catch a wrong
    // text that both would share.
    EXPECT_EQ(text("lbRecapGA"), "[GA.13] Déplacer - récent vers + récent");
    EXPECT_EQ(text("lbRecapAA"), "[AA.00] Ne Rien Faire");
    // Set by code, as a profile load does.
    group("rgGC")->setItemIndex(1);
    // No click is involved here, so the label has to follow the change of index itself and not the
    // mouse.
    EXPECT_EQ(text("lbRecapGC"), "[GC.01] Copier F2 dans RGc");
}

TEST_F(ChoiceModel, RecapSituationsNameTheirCase) {
    const struct {
        const char* name;
        const char* box;
        const char* caption;
    } situations[] = {
        {"lbRecapE", "gbRes1", "Si deux répertoires sont identiques =>"},
        {"lbRecapG", "gbRes1", "Si un répertoire se trouve dans R1 mais pas dans R2 =>"},
        {"lbRecapF", "gbRes1", "Si un répertoire se trouve dans R2 mais pas dans R1 =>"},
        {"lbRecapA", "gbRes2", "Si deux fichiers sont identiques =>"},
        {"lbRecapC", "gbRes2", "Si un fichier se trouve dans R1 mais pas dans R2 =>"},
        {"lbRecapD", "gbRes2", "Si un fichier se trouve dans R2 mais pas dans R1 =>"},
        {"lbRecapB", "gbRes2", "Si deux fichiers ont le même nom =>"},
    };
    for (const auto& situation : situations) {
        const QLabel* label = control<QLabel>(tf, situation.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(situation.caption));
        EXPECT_EQ(label->parentWidget()->objectName(), situation.box);
    }
    // The letters of a situation label and of a rule label are unrelated: lbRecapG sits in gbRes1
    // with the directory cases, lbRecapGC in gbRes2 with the file cases.
    EXPECT_EQ(control(tf, "lbRecapGC")->parentWidget()->objectName(), "gbRes2");
    EXPECT_EQ(control(tf, "lbRecapCB")->parentWidget()->objectName(), "gbRes1");
}

// The criteria boxes in display order, and their states as a string ("1" checked).
const char* const kCriteria[] = {"cbDblNom",    "cbDblNomDiff", "cbDblRep", "cbDblRepDiff",
                                 "cbDblTaille", "cbDblDate",    "cbR1R2id", "cbDblMD5"};

// Both state strings hold eight characters, one for each entry of kCriteria; "10101100" means same
// name, same directory, size and date.
struct InterlockCase {
    const char* start;    // states before, in kCriteria order
    const char* clicked;  // the box the user clicks
    const char* result;
};

// Each case sets a starting state, clicks one box and compares all eight, so a side effect on an
// unrelated box fails too. From "10101101", a click on cbDblTaille clears position 4 and the
// interlock clears the digest at position 7, giving "10100100".
TEST_F(ChoiceModel, CriteriaInterlocksNeverLeaveAContradiction) {
    EXPECT_EQ(box("cbDblNom")->parentWidget()->objectName(), "gbDoublons");
    const InterlockCase cases[] = {
        {"10101100", "cbDblNomDiff", "01101100"},  // different name unchecks same name
        {"01101100", "cbDblNomDiff", "00101100"},  // and unchecking it leaves both unchecked
        {"01101100", "cbDblNom", "10101100"},
        {"10101100", "cbDblRepDiff", "10011100"},
        {"10011100", "cbDblRep", "10101100"},
        {"10100100", "cbDblMD5", "10101101"},     // the digest brings the size
        {"10101101", "cbDblTaille", "10100100"},  // no size, no digest
        {"10100100", "cbDblTaille", "10101100"},  // checking the size alone changes nothing else
        {"10101101", "cbDblMD5", "10101100"},
        {"10101100", "cbDblDate", "10101000"},
    };
    for (const InterlockCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.clicked);
        // Set without interlocks in the way: from all clear, in an order no rule reverses.
        for (const char* name : kCriteria)
            box(name)->setChecked(false);
        // Size comes before the digest in kCriteria, so by the time the digest is checked its
        // condition is already met and no other box changes.
        for (int i = 0; i < 8; ++i)
            box(kCriteria[i])->setChecked(c.start[i] == '1');
        // click() toggles the box and runs the same handlers as a user's click, so the result
        // depends on the state set just above.
        box(c.clicked)->click();
        std::string states;
        for (const char* name : kCriteria)
            states += box(name)->isChecked() ? '1' : '0';
        EXPECT_EQ(states, c.result);
    }
}

// The defaults are same name, same directory, size and date. cbR1R2id starts disabled, which is
// why position 6 is 0 in every interlock case above.
TEST_F(ChoiceModel, CriteriaStartWithTheirDefaults) {
    std::string states;
    for (const char* name : kCriteria)
        states += box(name)->isChecked() ? '1' : '0';
    EXPECT_EQ(states, "10101100");
    EXPECT_FALSE(box("cbR1R2id")->isEnabled());
    EXPECT_EQ(text("gbDoublons"), "  Qu'est-ce qu'un doublons ?  ");
    EXPECT_EQ(
        text("lbDescMD5"),
        "MD5 est un algorithme infaillible (si on l'utilise avec la taille) et il est très rapide. Il lit "
        "tous les octets des fichiers, donc petit Réseau Local, CPU lent ou CDRom -> Déconseillé.");
}

TEST_F(ChoiceModel, ThePortReadsTheControlsAsTheyAreNow) {
    // Taken once, before the changes below: the later reads through the same reference must give
    // the new values, so a port that copied the controls at this point would fail.
    const Choices& choices = tf.choices();
    EXPECT_EQ(choices.itemIndex("rgGA"), 0);
    group("rgGA")->setItemIndex(13);
    control<QLineEdit>(tf, "edDossierDB")->setText("/cible/é");
    box("cbNRFFic")->setChecked(false);
    box("cbDblMD5")->setChecked(true);
    EXPECT_EQ(choices.itemIndex("rgGA"), 13);
    EXPECT_EQ(choices.text("edDossierDB"), "/cible/é");
    // Not set in this test: the window's initial R1 path is rep1 under the temporary HOME.
    EXPECT_EQ(choices.text("edDossier1"), home.path("rep1"));
    EXPECT_FALSE(choices.checked("cbNRFFic"));
    EXPECT_TRUE(choices.checked("cbDblMD5"));
    // Size is checked by default and checking the digest keeps it so; the digest never stands
    // without it.
    EXPECT_TRUE(choices.checked("cbDblTaille"));
    EXPECT_FALSE(choices.checked("cbR1R2id"));
    // A misspelt name, or a name read as another kind of control, is a programming error, never a default.
    EXPECT_THROW(choices.itemIndex("rgZZ"), std::logic_error);
    EXPECT_THROW(choices.text("edNothing"), std::logic_error);
    EXPECT_THROW(choices.checked("cbNothing"), std::logic_error);
    // edDossier1 exists but is a line edit, and rgAA below is a radio group: a name of the wrong
    // kind must throw just as an unknown one does.
    EXPECT_THROW(choices.checked("edDossier1"), std::logic_error);
    EXPECT_THROW(choices.text("rgAA"), std::logic_error);
}

}  // namespace
}  // namespace fopa::test
