// The window through the eyes of assistive technology and the hands of a keyboard user: every control a
// reader meets has a name a person understands, the plan views read as text line by line, Tab goes round the
// tool bar and each page, and no two controls on screen together share a mnemonic.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/WindowPlanView.h"
#include "core/Func.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/KeyboardReach.h"

namespace fopa::test {
namespace {

// Indexed from 0 while the tool buttons count from 1: page i is shown by tb(i+1), so index 6 is
// TS9, reached by tb7.
const char* const kPages[] = {"TS1", "TS2", "TS3", "TS4", "TS5", "TS6", "TS9"};

// A shown window with an existing directory for R1 and a missing one for R2. The members are built
// in order: HOME must point to the temporary directory before tf is constructed, and it is
// restored only after tf is destroyed.
class Accessibility : public testing::Test {
protected:
    void SetUp() override {
        Dialogs::beginScript();
        tree.dir("r1");
        control<QLineEdit>(tf, "edDossier1")->setText(QString::fromStdString(tree.path("r1")));
        // The path is never created, which gives the indicator test its "introuvable" case.
        control<QLineEdit>(tf, "edDossier2")->setText(QString::fromStdString(tree.path("gone")));
        tf.show();
        // Without an active window QApplication::focusWidget() is null, and keys() would have no
        // target.
        QApplication::setActiveWindow(&tf);
    }
    void TearDown() override { Dialogs::endScript(); }

    // The assertion leaves only this helper when it fails; the calling test records the failure
    // and goes on.
    void showPage(int index) {
        control<QToolButton>(tf, QStringLiteral("tb%1").arg(index + 1))->click();
        ASSERT_EQ(control<QTabWidget>(tf, "PageControl0")->currentWidget()->objectName(), kPages[index]);
    }
    QWidget* page(int index) { return control(tf, kPages[index]); }
    // Asks the accessible interface, as a screen reader does, so the result can differ from the
    // widget's own text or object name.
    static QString nameOf(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }
    // The key goes to the widget that holds the focus at that moment, so a test that cares about
    // the target sets the focus first.
    void keys(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

// The interfaces below `parent` that a reader meets on screen: shown, and taking the focus or showing a
// state (a progress bar, a view).
void collectReadable(QAccessibleInterface* parent, std::vector<QAccessibleInterface*>& found) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        // Leaving out an invisible child leaves out its whole subtree, which keeps the controls of
        // hidden pages from being counted.
        if (!child || child->state().invisible) continue;
        const QAccessible::Role role = child->role();
        if (role == QAccessible::ScrollBar) continue;
        if (child->state().focusable || role == QAccessible::ProgressBar) found.push_back(child);
        // Descends whether or not the child itself was kept, since plain containers take no focus
        // but hold controls that do. A parent comes before its children in found.
        collectReadable(child, found);
    }
}

// Faults are gathered over all seven pages and reported together, so one run shows every badly
// named control instead of the first.
TEST_F(Accessibility, EveryControlOnEveryPageHasANameAPersonUnderstands) {
    QStringList faults;
    for (int i = 0; i < 7; ++i) {
        showPage(i);
        std::vector<QAccessibleInterface*> readable;
        collectReadable(QAccessible::queryAccessibleInterface(&tf), readable);
        // Guards against an empty pass: if the traversal found almost nothing, the loop below
        // would have no faults to report.
        ASSERT_GT(readable.size(), 8U) << kPages[i];
        QSet<QString> names;
        for (QAccessibleInterface* control : readable) {
            const QString name = control->text(QAccessible::Name);
            // The tabs of a tab bar are parts of it, named by their captions; an editable combo box's edit
            // reads as the combo box.
            const bool part = control->object() == nullptr ||
                              qobject_cast<QComboBox*>(control->object()->parent()) != nullptr;
            // A part may have no object behind it, so its object name is left empty instead of
            // being read through a null pointer.
            const QString object = part ? QString() : control->object()->objectName();
            // A name equal to the object name means an internal identifier such as "edProfil"
            // would be read aloud. Surrounding blanks count as a fault too.
            if (name.trimmed().isEmpty() || name == object || name != name.trimmed())
                faults.append(QStringLiteral("%1: %2 named \"%3\"").arg(kPages[i], object, name));
            else if (names.contains(name) && !part)
                faults.append(QStringLiteral("%1: two controls read \"%2\"").arg(kPages[i], name));
            // Names of parts are remembered as well, though a part is not itself reported as a
            // duplicate: a full control that comes later with the same name as a part is a fault.
            names.insert(name);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Accessibility, ControlsAreNamedByTheirLabelAndSide) {
    const struct {
        const char* control;
        const char* name;
    } cases[] = {
        {"EditFiltre1", "Filtre R1"},
        {"EditFiltre2", "Filtre R2"},
        {"btImportR1", "Importer le listing de R1"},
        {"btParcoursR1", "Parcourir R1"},
        {"btParcoursRAB", "Parcourir (Répertoire RAB)"},
        {"edDossierAB", "Répertoire RAB"},  // on the page "R1 = R2": of both sides
        {"CBSousDossier2", "Inclure Sous Dossiers R2"},
        {"pbD", "Progression : fichiers identiques"},
        {"btExploreR2", "Explorer R2"},
        {"edProfil", "Nom du profil à sauvegarder"},
        {"tb1", "[1] Accueil"},
        {"tb8", "Quitter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(control(tf, c.control)), QString::fromUtf8(c.name)) << c.control;
    // The internal names stay.
    EXPECT_EQ(control(tf, "EditFiltre1")->objectName(), "EditFiltre1");
}

// Index 2 is the page of tb3, so exactly that button must read as checked. tb8 is left out because
// it quits and stands for no page.
TEST_F(Accessibility, ToolBarButtonsArePushButtonsThatHoldThePressedPage) {
    showPage(2);
    for (int i = 1; i <= 7; ++i) {
        QAccessibleInterface* tool =
            QAccessible::queryAccessibleInterface(control(tf, QStringLiteral("tb%1").arg(i)));
        EXPECT_EQ(tool->role(), QAccessible::Button) << i;
        EXPECT_TRUE(tool->state().checkable) << i;
        EXPECT_EQ(bool(tool->state().checked), i == 3) << i;
    }
}

TEST_F(Accessibility, IndicatorsSayWhetherTheirDirectoryIsThere) {
    EXPECT_EQ(nameOf(control(tf, "imgR1")), "Dossier R1 valide");
    EXPECT_EQ(nameOf(control(tf, "imgR2")), "Dossier R2 introuvable");
    // The same edit now names a directory that exists; the indicator's name must follow the text
    // at once, with no event loop run in between.
    control<QLineEdit>(tf, "edDossier2")->setText(QString::fromStdString(tree.dir("there")));
    EXPECT_EQ(nameOf(control(tf, "imgR2")), "Dossier R2 valide");
}

// Fills the view through the plan port, then reads it back only through the accessible text
// interface and compares with the view's own lines and offsets. The three actions pass the same
// DISP_MKDIR, so the differing kinds cannot come from that argument.
TEST_F(Accessibility, ThePlanViewReadsAsTheLinesItShowsWithTheirKind) {
    NoPump pump;
    WindowPlanView plan(tf, pump);
    auto* view = control<LineView>(tf, "reRep");
    view->clear();  // a search empties it first
    plan.searchStarted();
    plan.showPlannedAction("[AA.01]", clRed, "Copier", clBlack, "/r1/a", clRed, "", clBlack, DISP_MKDIR);
    plan.showPlannedAction("[BA.02]", clRed, "Supprimer", clBlack, "/r2/b", clRed, "", clBlack, DISP_MKDIR);
    plan.showPlannedAction("[AA.00]", clRed, "Ne Rien Faire", clBlack, "/r1/c", clRed, "", clBlack,
                           DISP_MKDIR);
    plan.searchEnded();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(reader->textInterface(), nullptr);
    QAccessibleTextInterface& text = *reader->textInterface();
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    EXPECT_TRUE(reader->state().readOnly);
    EXPECT_TRUE(reader->state().multiLine);

    // Lines are joined by one newline, so each line after the first starts one character past the
    // end of the line before it. The offsets used below rest on this.
    EXPECT_EQ(text.text(0, text.characterCount()), view->lines().join(QLatin1Char('\n')));
    int start = 0;
    int end = 0;
    const char* kinds[] = {"copie", "suppression", "rien"};
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        // Offset 2 lies inside the line, so the boundary search has to extend both ways to return
        // the whole line and set start and end.
        const QString shown =
            text.textAtOffset(view->textOffset(line, 2), QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(shown, view->lineText(line));
        EXPECT_EQ(text.text(start, end), view->lineText(line));
        // The code, in red: the kind of the line, then the colour of its run.
        EXPECT_EQ(text.attributes(start, &start, &end),
                  QStringLiteral("kind:%1;color:rgb(255,0,0);").arg(kinds[line]));
        EXPECT_EQ(end - start, 9);  // "[AA.01]  "
    }
    EXPECT_EQ(text.textAfterOffset(0, QAccessible::LineBoundary, &start, &end), view->lineText(1));
    EXPECT_EQ(text.textBeforeOffset(view->textOffset(2, 0), QAccessible::LineBoundary, &start, &end),
              view->lineText(1));
    EXPECT_TRUE(view->lineText(1).contains(QStringLiteral("Supprimer")));

    // The caret goes by lines with the arrows, and a selection made by the reader is the view's.
    view->setFocus();
    text.setCursorPosition(0);
    keys(Qt::Key_Down);
    EXPECT_EQ(text.cursorPosition(), view->textOffset(1, 0));
    keys(Qt::Key_End);
    EXPECT_EQ(text.cursorPosition(), view->textOffset(2, 0));
    // The end offset is exclusive: columns 0 to 7 cover the seven characters of "[BA.02]". It is
    // set through the reader and checked on the view, which proves that both share one selection.
    text.setSelection(0, view->textOffset(1, 0), view->textOffset(1, 7));
    EXPECT_EQ(text.selectionCount(), 1);
    EXPECT_EQ(view->selectedText(), "[BA.02]");
    text.removeSelection(0);
    EXPECT_EQ(text.selectionCount(), 0);
}

// The expected ring is the page's own stops, then tb1 to tb8, then the page again. Both joints are
// crossed forwards with Tab and back with Shift+Tab, so an order that is right in one direction
// only would fail.
TEST_F(Accessibility, TabFromTheLastControlOfEachPageReachesTheToolBarAndComesRound) {
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(kPages[i]);
        showPage(i);
        const QList<QWidget*> stops = tabStopsIn(page(i));
        if (stops.isEmpty()) {
            // A page of texts only: Tab goes round the tool bar.
            control(tf, "tb8")->setFocus(Qt::TabFocusReason);
            keys(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), control(tf, "tb1"));
            continue;
        }
        stops.last()->setFocus(Qt::TabFocusReason);
        keys(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(tf, "tb1"));
        keys(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), stops.last());
        control(tf, "tb8")->setFocus(Qt::TabFocusReason);
        keys(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops.first());
        keys(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), control(tf, "tb8"));
    }
}

// The buttons and check boxes on screen now.
QStringList mnemonicFaults(QWidget& window, const QString& where) {
    QStringList faults;
    QHash<QString, QString> taken;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // isVisible() is false for buttons on pages not shown, so only controls that compete for a
        // letter at the same time are compared. Tool buttons are neither of the two classes and
        // are passed over.
        if (!button->isVisible() || !(qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button)))
            continue;
        const QString letter = mnemonicOf(button->text());
        if (letter.isEmpty())
            faults.append(QStringLiteral("%1: %2 has no mnemonic").arg(where, button->objectName()));
        else if (taken.contains(letter))
            faults.append(QStringLiteral("%1: %2 and %3 share %4")
                              .arg(where, button->objectName(), taken[letter], letter));
        // The latest holder replaces the earlier one: if A, B and C share a letter, the faults
        // name B with A, then C with B. An empty letter is stored too, but the first branch
        // catches it before any lookup.
        taken.insert(letter, button->objectName());
    }
    return faults;
}

TEST_F(Accessibility, EachScreenHasMnemonicsOfItsOwnWithoutClashes) {
    QStringList faults;
    for (int i = 0; i < 7; ++i) {
        showPage(i);
        faults += mnemonicFaults(tf, kPages[i]);
        for (QTabWidget* inner : page(i)->findChildren<QTabWidget*>()) {
            // Each inner tab is brought to the front in turn, because its buttons count as visible
            // only then. The original index is put back so that the page is left as it was found.
            const int shown = inner->currentIndex();
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                // The whole window is scanned again, not just the inner page, since a letter can
                // clash with a button outside the tabs.
                faults += mnemonicFaults(tf, inner->widget(j)->objectName());
            }
            inner->setCurrentIndex(shown);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Accessibility, AltAndTheMarkedLetterPressesTheControl) {
    showPage(5);
    auto* box = control<QCheckBox>(tf, "cbStopRun");
    const QString letter = mnemonicOf(box->text());
    // Must hold before the letter is indexed below.
    ASSERT_EQ(letter.size(), 1);
    const bool before = box->isChecked();
    // Qt's key codes for Latin letters equal their upper-case character codes, hence toUpper().
    keys(Qt::Key(letter.toUpper()[0].unicode()), Qt::AltModifier);
    // A mnemonic clicks as the mouse would, once the button has shown itself pressed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }));
}

TEST_F(Accessibility, ShortcutsPressTheirButtonsAndTheHelpPageListsThem) {
    showPage(0);
    // Pressed while TS1 is shown: the shortcut has to work from another page and bring TS6 to the
    // front.
    keys(Qt::Key_F10);
    EXPECT_EQ(control<QTabWidget>(tf, "PageControl0")->currentWidget()->objectName(), "TS6");
    const QString help = textOf(control(tf, "lbModeEmploi"));
    EXPECT_TRUE(help.contains(QStringLiteral("RACCOURCIS")));
    for (const char* line : {"F9 : Lancer Recherche", "F6 : Executer [1]", "F8 : Executer [3]",
                             "F10 : Tout Executer", "Echap : Arrêter"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(control(tf, "btBatchAll")->toolTip(), "Raccourci : F10");
}

}  // namespace
}  // namespace fopa::test
