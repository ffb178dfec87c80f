/*
 * Drives a DirField through real widgets and real temporary directories. Typing or setting text
 * makes the field ask DirectoryOps whether the directory exists, and the tests read the outcome
 * from showsValid and from the colour of the indicator. Dialogs are scripted: a test queues the
 * answer before the click, then looks at what was shown. File URLs meant for the desktop can be
 * caught by UrlCatcher. The last tests drive ClickableImage alone.
 */
#include "widgets/DirField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <filesystem>

#include "platform/FileSystem.h"
#include "tests/support/Scoped.h"
#include "tests/support/TempTree.h"
#include "tests/widgets/QtPrinting.h"
#include "widgets/Dialogs.h"

namespace {

namespace fs = std::filesystem;
using fopa::test::TempTree;

// Real directories, and a record of every creation asked for.
class DirectoryOps : public platform::FileOps {
public:
    std::vector<std::string> created;

    bool DirectoryExists(const std::string& path) override {
        std::error_code error;
        // An empty path is refused before the file system is asked, and the error_code overload
        // turns a missing or unreachable path into false instead of an exception.
        return !path.empty() && fs::is_directory(path, error);
    }
    platform::OsError CreateDir(const platform::Place& path) override {
        // Recorded before the attempt, so a creation that fails is listed too.
        created.push_back(path.path);
        std::error_code error;
        // create_directory makes one level and returns false without an error when the directory
        // is already there, which becomes EEXIST. A missing parent gives its own error, ENOENT.
        return fs::create_directory(path.path, error) ? platform::kOk : (error ? error.value() : EEXIST);
    }
    platform::OsError RemoveDir(const platform::Place&) override { return ENOSYS; }
    platform::OsError RemoveFile(const platform::Place&) override { return ENOSYS; }
    bool FileIsReadOnly(const platform::Place&) override { return false; }
    platform::OsError RenameFile(const platform::Place&, const platform::Place&) override { return ENOSYS; }
};

// 21 pixels a side puts (10, 10), the pixel showsGreen samples, at the centre.
QPixmap filled(Qt::GlobalColor colour) {
    QPixmap picture(21, 21);
    picture.fill(colour);
    return picture;
}

// Catches what the explore button hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is called by its slot name, so open must stay a slot of a Q_OBJECT class. It
    // takes file URLs for the whole process until the destructor removes it, so that later tests
    // meet a desktop without a handler.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class DirFieldTest : public testing::Test {
protected:
    void SetUp() override { Dialogs::beginScript(); }
    void TearDown() override { Dialogs::endScript(); }

    QString path(const std::string& relative) const { return QString::fromStdString(tree.path(relative)); }
    // The indicator's picture is the green one (ok), judged by its colour.
    bool showsGreen() const { return indicator.pixmap().toImage().pixelColor(10, 10) == QColor(Qt::green); }
    // One key press per character, delivered synchronously, so the field sees each intermediate
    // text as it would from a keyboard. Key code 0 is enough because the line edit inserts the
    // event's text.
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&edit, &press);
        }
    }
    void backspace() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
    }

    // The field receives the widgets and the ops by address or reference, so these are declared
    // first: they are built before it and destroyed after it.
    TempTree tree;
    DirectoryOps ops;
    QLineEdit edit;
    ClickableImage indicator;
    QPushButton browse, explore;
    DirField field{&edit,
                   &indicator,
                   &browse,
                   &explore,
                   "Sélectionnez le répertoire [R1] :",
                   filled(Qt::green),
                   filled(Qt::red),
                   ops};
};

TEST_F(DirFieldTest, IndicatorFollowsTheTextLetterByLetter) {
    tree.dir("ab");
    tree.file("abc");
    EXPECT_FALSE(field.showsValid());  // "" names no directory

    struct Step {
        const char* typed;  // empty: one backspace
        bool valid;
    };
    // Traced from the root: root/ is valid, root/a is missing, root/ab is a directory, root/abc is
    // a file and so invalid, the backspace returns to root/ab, and root/ab/ still names that
    // directory.
    const Step steps[] = {{"/", true}, {"a", false}, {"b", true}, {"c", false}, {"", true}, {"/", true}};
    type(QString::fromStdString(tree.root()));
    ASSERT_TRUE(field.showsValid());
    for (const Step& step : steps) {
        if (*step.typed)
            type(step.typed);
        else
            backspace();
        EXPECT_EQ(field.showsValid(), step.valid) << edit.text().toStdString();
        EXPECT_EQ(showsGreen(), step.valid) << edit.text().toStdString();
    }
    EXPECT_EQ(edit.text(), path("ab/"));  // kept as typed
}

TEST_F(DirFieldTest, TextSetByCodeRefreshesAndReportsTheChange) {
    tree.dir("r1");
    std::vector<bool> reported;
    QObject::connect(&field, &DirField::validityChanged, [&](bool valid) { reported.push_back(valid); });
    // From the initial invalid state, r1 reports true. The text root/ is valid as well, so nothing
    // is reported, and the missing directory then reports false: two signals for three changes.
    edit.setText(path("r1"));
    edit.setText(path(""));
    edit.setText(path("nothing"));
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_FALSE(showsGreen());
}

struct CreateCase {
    const char* name;
    const char* relative;
    Dialogs::Answer answer;
    bool created;
    friend void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.name; }
};

class DirFieldCreate : public DirFieldTest, public testing::WithParamInterface<CreateCase> {};

TEST_P(DirFieldCreate, ClickOnTheRedCrossOffersToCreateOneLevel) {
    const CreateCase& c = GetParam();
    edit.setText(path(c.relative));
    Dialogs::scriptAnswer(c.answer);

    emit indicator.clicked();

    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, "confirm");
    EXPECT_EQ(Dialogs::shown()[0].text, "Voulez-vous créer le répertoire suivant :\r\n" + path(c.relative));
    EXPECT_EQ(fopa::test::exists(tree.path(c.relative)), c.created);
    EXPECT_EQ(field.showsValid(), c.created);
    EXPECT_EQ(showsGreen(), c.created);
}

// missingParent answers Yes and still ends invalid: gone does not exist and a single level is
// created, so CreateDir fails. That failure adds no second dialog, as the test expects exactly
// one.
INSTANTIATE_TEST_SUITE_P(Cases, DirFieldCreate,
                         testing::Values(CreateCase{"yes", "new", Dialogs::Answer::Yes, true},
                                         CreateCase{"no", "new", Dialogs::Answer::No, false},
                                         CreateCase{"missingParent", "gone/new", Dialogs::Answer::Yes,
                                                    false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DirFieldTest, ClickOnTheGreenTickAsksNothing) {
    tree.dir("r1");
    edit.setText(path("r1"));
    Dialogs::scriptAnswer(Dialogs::Answer::Yes);
    emit indicator.clicked();
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_TRUE(ops.created.empty());
    // The queued Yes is still waiting, which shows that no dialog consumed it.
    EXPECT_EQ(Dialogs::pendingAnswers(), 1);
}

TEST_F(DirFieldTest, BrowseSetsTheChosenDirectory) {
    tree.dir("chosen");
    Dialogs::scriptText(path("chosen"));
    browse.click();
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, "browseDirectory");
    EXPECT_EQ(Dialogs::shown()[0].text, "Sélectionnez le répertoire [R1] :");
    EXPECT_EQ(edit.text(), path("chosen"));
    EXPECT_TRUE(showsGreen());
}

TEST_F(DirFieldTest, CancelledBrowseChangesNothing) {
    edit.setText("avant");
    Dialogs::scriptCancel();
    browse.click();
    EXPECT_EQ(edit.text(), "avant");
    // The cancellation was consumed, so the dialog did open and the text survived it.
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
}

TEST_F(DirFieldTest, ExploreOpensOnlyAnExistingDirectory) {
    // Within a desktop environment the desktop alone decides what opens a directory.
    fopa::test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", "test"};
    UrlCatcher catcher;
    tree.dir("r1");
    edit.setText(path("missing"));
    explore.click();
    EXPECT_TRUE(catcher.opened.isEmpty());
    edit.setText(path("r1"));
    explore.click();
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl::fromLocalFile(path("r1"))}));
}

// The offscreen platform has no desktop to open anything with.
TEST_F(DirFieldTest, ExploreWithNothingToOpenTheDirectorySaysSo) {
    tree.dir("r1");
    edit.setText(path("r1"));
    explore.click();
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, "message");
    EXPECT_EQ(Dialogs::shown()[0].text, "Aucun programme n'a pu ouvrir ce répertoire :\r\n" + path("r1"));
    edit.setText(path("missing"));
    explore.click();
    EXPECT_EQ(Dialogs::shown().size(), 1);  // a missing directory still opens nothing, silently
}

// Outside a desktop environment, the MIME defaults say whether any program opens a directory: when none
// does, the opener would fail unseen, so the button says so at once; when one does, the desktop opens it.
TEST_F(DirFieldTest, ExploreWithoutAFileManagerSaysSoInsteadOfNothing) {
    const struct {
        const char* defaults;  // what the MIME defaults name for a directory
        bool told;
    } cases[] = {{"", true}, {"pcmanfm.desktop", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaults);
        // A new script for each case, so that the count of shown dialogs does not carry over from
        // the case before.
        Dialogs::beginScript();
        TempTree bin;
        // This script takes the place of xdg-mime and prints the default under test, a blank line
        // in the first case. It needs only /bin/sh and the shell's own echo, so it runs although
        // PATH is reduced to this directory.
        bin.file("xdg-mime", std::string("#!/bin/sh\necho '") + c.defaults + "'\n");
        fs::permissions(bin.path("xdg-mime"), fs::perms::owner_all);
        fopa::test::ScopedEnv searchPath{"PATH", bin.root()};
        fopa::test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", nullptr};
        UrlCatcher catcher;
        tree.dir("r1");
        edit.setText(path("r1"));
        explore.click();
        EXPECT_EQ(Dialogs::shown().size(), c.told ? 1 : 0);
        EXPECT_EQ(catcher.opened.size(), c.told ? 0 : 1);
    }
}

TEST(ClickableImage, SpaceWithTheFocusClicksLikeAButton) {
    ClickableImage image;
    EXPECT_EQ(image.focusPolicy(), Qt::StrongFocus);
    int clicks = 0;
    QObject::connect(&image, &ClickableImage::clicked, [&] { ++clicks; });
    // Space alone must click: A and Return are sent as well, and the count stays at 1. sendEvent
    // reaches the image directly, so no window or real focus is needed.
    for (const int key : {int(Qt::Key_Space), int(Qt::Key_A), int(Qt::Key_Return)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(&image, &press);
    }
    EXPECT_EQ(clicks, 1);
}

TEST(ClickableImage, ReportsLeftClicks) {
    ClickableImage image;
    int clicks = 0;
    QObject::connect(&image, &ClickableImage::clicked, [&] { ++clicks; });
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&image, &press);
    }
    EXPECT_EQ(clicks, 1);
}

}  // namespace

#include "DirFieldTest.moc"
