// Page [1]'s working directories in the window: the directory fields, the scans of R1 and R2, the listing
// pages and the same-directory box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"
#include "widgets/DirField.h"

namespace fopa::test {
namespace {

// The names of one side's controls.
struct SideNames {
    const char* edit;
    const char* indicator;
    const char* ok;
    const char* showListing;
    const char* refresh;
    const char* exportListing;
    const char* dirCount;
    const char* dirListing;
    const char* fileCount;
    const char* fileListing;
    const char* lastScanned;
    const char* listingPage;
    const char* label;  // "Répertoire R1 : "
};

// Rows are filled by position in the field order of SideNames, so a field added or moved there
// must be added or moved in both rows.
const SideNames kSides[] = {
    {"edDossier1", "imgR1", "btOKR1", "cbListingR1", "btRefreshR1", "btExportR1", "lbRep1Find", "mmRep1",
     "lbFic1Find", "mmFic1", "lbRepR1", "TS12", "Répertoire R1 : "},
    {"edDossier2", "imgR2", "btOKR2", "cbListingR2", "btRefreshR2", "btExportR2", "lbRep2Find", "mmRep2",
     "lbFic2Find", "mmFic2", "lbRepR2", "TS13", "Répertoire R2 : "},
};

class WorkingDirectories : public testing::Test {
protected:
    // Declared first: the script outlives everything the test makes.
    Dialogs::ScriptedDialogs dialogs;

    // Goes through textOf, so a memo's lines come back joined with "\n" and an empty memo gives
    // "".
    QString text(const char* name) { return textOf(control(tf, name)); }
    void setText(const char* edit, const std::string& value) {
        control<QLineEdit>(tf, edit)->setText(QString::fromStdString(value));
    }
    void setChecked(const char* box, bool checked) { control<QCheckBox>(tf, box)->setChecked(checked); }
    void click(const char* button) { control<QAbstractButton>(tf, button)->click(); }
    // sendEvent handles the key before it returns and does not take ownership, so the event can
    // live on the stack and the caller can check the result on the next line.
    void key(const char* widget, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(control(tf, widget), &press);
    }
    // Compares pixels with the window's own imgOK picture, so the test needs no copy of the tick
    // image.
    bool showsTick(const char* indicator) {
        return control<QLabel>(tf, indicator)->pixmap().toImage() ==
               control<QLabel>(tf, "imgOK")->pixmap().toImage();
    }
    QString currentListingPage() {
        return control<QTabWidget>(tf, "PageControl1")->currentWidget()->objectName();
    }
    // Filters on the kind "message", so questions and other dialogs are left out of the result.
    QStringList messages() {
        QStringList texts;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == "message") texts.append(shown.text);
        return texts;
    }
    // sub1/f.txt and g.txt: one directory, two files in walk order.
    std::string smallTree(const std::string& name) {
        tree.file(name + "/sub1/f.txt");
        tree.file(name + "/g.txt");
        return tree.path(name);
    }

    // The order matters: members are built from top to bottom and destroyed in reverse. HOME is
    // therefore redirected before tf is created, and restored only once tf is gone.
    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(WorkingDirectories, IndicatorTurnsGreenExactlyWhenTheTypedTextNamesADirectory) {
    tree.dir("ab");
    tree.file("abc");
    // Each step adds one character to the root's path: "/" still names the root, "/a" names
    // nothing, "/ab" is the directory and "/abc" is a file, which does not count. The Backspace
    // after the loop returns to "/ab", so the tick must come back.
    const std::pair<const char*, bool> steps[] = {{"/", true}, {"a", false}, {"b", true}, {"c", false}};
    for (const auto& [edit, indicator] : {std::pair{"edDossier1", "imgR1"}, {"edDossierDC", "imgRDC"}}) {
        SCOPED_TRACE(edit);
        setText(edit, tree.root());
        EXPECT_TRUE(showsTick(indicator));
        for (const auto& [typed, valid] : steps) {
            // Key code 0 carries only its text, so the edit inserts that character as if typed,
            // and the indicator is checked after every keystroke.
            key(edit, 0, QString::fromLatin1(typed));
            EXPECT_EQ(showsTick(indicator), valid) << text(edit).toStdString();
        }
        key(edit, Qt::Key_Backspace);
        EXPECT_TRUE(showsTick(indicator)) << text(edit).toStdString();
    }
}

struct CreateCase {
    const char* indicator;
    const char* edit;
    const char* relative;
    Dialogs::Answer answer;
    // Expected both as the directory's existence after the click and as the tick being shown.
    bool created;
};

TEST_F(WorkingDirectories, ClickOnTheRedCrossCreatesOneLevelOnlyAfterYes) {
    // The third case answers Yes but still creates nothing: the parent "missing" does not exist,
    // and only the last level may be made.
    const CreateCase cases[] = {
        {"imgR1", "edDossier1", "new1", Dialogs::Answer::Yes, true},
        {"imgR2", "edDossier2", "new2", Dialogs::Answer::No, false},
        {"imgRAB", "edDossierAB", "missing/new", Dialogs::Answer::Yes, false},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.indicator);
        // Starts a fresh script for each case, so that the single dialog expected below is this
        // case's own.
        Dialogs::beginScript();
        setText(c.edit, tree.path(c.relative));
        Dialogs::scriptAnswer(c.answer);
        // Emits the signal directly, so no mouse event or visible window is needed.
        emit control<ClickableImage>(tf, c.indicator)->clicked();
        ASSERT_EQ(Dialogs::shown().size(), 1);
        EXPECT_EQ(Dialogs::shown()[0].text, "Voulez-vous créer le répertoire suivant :\r\n" +
                                                QString::fromStdString(tree.path(c.relative)));
        EXPECT_EQ(exists(tree.path(c.relative)), c.created);
        EXPECT_EQ(showsTick(c.indicator), c.created);
    }
    // A green tick asks nothing.
    Dialogs::beginScript();
    // The first case created new1 and edDossier1 still names it, so this indicator is already
    // green.
    emit control<ClickableImage>(tf, "imgR1")->clicked();
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(WorkingDirectories, ScanDropsTheTrailingSeparatorAndListsInWalkOrder) {
    for (const SideNames& side : kSides) {
        SCOPED_TRACE(side.edit);
        const std::string root = smallTree(side.edit);
        // The added "/" must be gone after the scan, from the edit and from the label of the last
        // scan alike.
        setText(side.edit, root + "/");
        setChecked(side.showListing, true);
        click(side.ok);
        EXPECT_EQ(text(side.edit).toStdString(), root);
        EXPECT_EQ(currentListingPage(), side.listingPage);
        EXPECT_EQ(text(side.dirCount), "Répertoires trouvés : 1");
        EXPECT_EQ(text(side.dirListing), "/sub1");
        EXPECT_EQ(text(side.fileCount), "Fichiers trouvés : 2");
        // A directory's own files come before those of its sub-directories, hence /g.txt ahead of
        // /sub1/f.txt.
        EXPECT_EQ(text(side.fileListing), "/g.txt\n/sub1/f.txt");
        EXPECT_EQ(text(side.lastScanned).toStdString(), side.label + root);
        EXPECT_TRUE(control(tf, side.exportListing)->isEnabled());
        EXPECT_TRUE(control(tf, side.ok)->isEnabled());
        EXPECT_TRUE(messages().isEmpty());
    }
}

// The counts tell what every scan found; only the listing itself waits for "Afficher Listing".
TEST_F(WorkingDirectories, WithoutTheListingTheCountsAreShownAndThePageStays) {
    const std::string root = smallTree("r1");
    setText("edDossier1", root);
    click("btOKR1");
    // TS11 stays current; a scan with the listing ticked would have turned to TS12.
    EXPECT_EQ(currentListingPage(), "TS11");
    EXPECT_EQ(text("lbRep1Find"), "Répertoires trouvés : 1");
    EXPECT_EQ(text("lbFic1Find"), "Fichiers trouvés : 2");
    EXPECT_EQ(text("mmRep1"), "");
    EXPECT_EQ(text("mmFic1"), "");
    // The inventory is filled although both listings are empty, so what is displayed does not
    // decide what is stored.
    EXPECT_EQ(countOf(tf.programState().r1.files), 2);

    // A scan that finds nothing says so.
    setText("edDossier1", tree.dir("empty"));
    click("btOKR1");
    EXPECT_EQ(text("lbRep1Find"), "Répertoires trouvés : 0");
    EXPECT_EQ(text("lbFic1Find"), "Fichiers trouvés : 0");
    // Scans the filled tree again, since the empty directory left both counts at 0 and the refresh
    // below must list two files.
    setText("edDossier1", root);
    click("btOKR1");

    // Refreshing ticks the listing box by itself and fills the listing that the plain scans left
    // empty.
    click("btRefreshR1");
    EXPECT_TRUE(control<QCheckBox>(tf, "cbListingR1")->isChecked());
    EXPECT_EQ(text("lbFic1Find"), "Fichiers trouvés : 2");
    EXPECT_EQ(text("mmFic1"), "/g.txt\n/sub1/f.txt");
}

TEST_F(WorkingDirectories, EnterInAnEditScansThatSideOnly) {
    setText("edDossier2", smallTree("r2"));
    key("edDossier1", Qt::Key_A, "a");  // other keys only edit
    // "Aucun !" is the label of a side not scanned yet, so it shows that the letter did not start
    // a scan.
    EXPECT_EQ(text("lbRepR1"), "Répertoire R1 : Aucun !");
    key("edDossier2", Qt::Key_Return);
    EXPECT_EQ(text("lbRepR1"), "Répertoire R1 : Aucun !");
    EXPECT_EQ(text("lbRepR2").toStdString(), "Répertoire R2 : " + tree.path("r2"));
    EXPECT_EQ(countOf(tf.programState().r2.files), 2);
    // R1 was never scanned, so its file list is still null even after R2's scan.
    EXPECT_EQ(tf.programState().r1.files, nullptr);
}

TEST_F(WorkingDirectories, SameDirectoryBoxFollowsTheTextsAtTheLastScan) {
    const std::string data = tree.dir("data");
    tree.dir("Data");
    // "Data" and "data" differ by case alone and must count as two directories, while data and
    // data + "/" are the same once the scan has dropped the separator.
    const struct {
        std::string r1, r2;
        bool same;
    } cases[] = {{data, data, true}, {tree.path("Data"), data, false}, {data, data + "/", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r1 + " " + c.r2);
        setText("edDossier1", c.r1);
        setText("edDossier2", c.r2);
        click("btOKR1");
        click("btOKR2");
        const auto* box = control<QCheckBox>(tf, "cbR1R2id");
        EXPECT_EQ(box->isChecked(), c.same);
        // The box is enabled only when both sides match, so it cannot be ticked by hand for two
        // different directories.
        EXPECT_EQ(box->isEnabled(), c.same);
        // An edit after the scan changes nothing until the next one.
        setText("edDossier2", "/elsewhere");
        EXPECT_EQ(box->isChecked(), c.same);
    }
}

TEST_F(WorkingDirectories, MissingDirectoryShowsItsMessageAndLeavesTheSideEmpty) {
    const std::string root = smallTree("r1");
    setText("edDossier1", root);
    // A good scan comes first, so that the failing ones have an inventory, counts and a label to
    // replace.
    click("btOKR1");
    // The empty string is a second kind of missing directory: it gets the same message, with
    // nothing after the arrow.
    for (const std::string& missing : {tree.path("gone"), std::string()}) {
        SCOPED_TRACE(missing);
        Dialogs::beginScript();
        setText("edDossier1", missing);
        setChecked("cbListingR1", true);
        click("btOKR1");
        EXPECT_EQ(messages(),
                  QStringList{"Ce répertoire n'existe pas !\n\r=> " + QString::fromStdString(missing)});
        EXPECT_EQ(tf.programState().r1.files, nullptr);
        // The null list alone could also mean an empty directory; failed() tells the two apart.
        EXPECT_TRUE(tf.sideScan(Side::R1).failed());
        EXPECT_EQ(text("lbRepR1").toStdString(), "Répertoire R1 : " + missing);
        EXPECT_EQ(text("lbFic1Find"), "Fichiers trouvés : 0");
        EXPECT_EQ(text("mmFic1"), "");
        // The export button is enabled again even though the scan failed.
        EXPECT_TRUE(control(tf, "btExportR1")->isEnabled());
    }
}

TEST_F(WorkingDirectories, RootOfTheFileSystemStaysTheRoot) {
    setText("edDossier1", "/");
    setChecked("CBSousDossier1", false);
    click("btOKR1");
    // Dropping the trailing separator must stop here: "/" would become an empty text, which is
    // reported as a missing directory.
    EXPECT_EQ(text("edDossier1"), "/");
    EXPECT_EQ(text("lbRepR1"), "Répertoire R1 : /");
    EXPECT_FALSE(tf.sideScan(Side::R1).failed());
    ASSERT_NE(tf.programState().r1.dirs, nullptr);
    // Paths in the inventory are relative to the scanned root, as in "/sub1", so the root's own
    // entry is the empty string.
    EXPECT_EQ(tf.programState().r1.dirs->path, "");
}

TEST_F(WorkingDirectories, PassedOverLinksAloneAreCountedWithoutAMessage) {
    const std::string root = smallTree("r1");
    // One link leads to a file and the other to a directory. Both are passed over, which gives the
    // count of 2 below.
    ASSERT_EQ(symlink((root + "/g.txt").c_str(), (root + "/lien1").c_str()), 0);
    ASSERT_EQ(symlink((root + "/sub1").c_str(), (root + "/lien2").c_str()), 0);
    setText("edDossier1", root);
    click("btOKR1");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(tf.sideScan(Side::R1).report.symlinksSkipped, 2);
    // Links passed over on purpose do not make the scan incomplete, unlike a part that could not
    // be read.
    EXPECT_FALSE(tf.sideScan(Side::R1).incomplete());
}

}  // namespace
}  // namespace fopa::test
