// The removal of empty sub-directories through the window: the input box, the walk, the results page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <filesystem>

#include "tests/app/WindowSupport.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

// Compared in full with the text of the input box, so a change of wording in the window has to be
// made here too.
const QString kPrompt =
    QStringLiteral("Entrez le chemin d'un répertoire pour y supprimer tous les sous-répertoires vides :");

// The window is a member, so it is built before SetUp begins the script and destroyed after
// TearDown ends it. HOME is already redirected by then because homeEnv is declared ahead of tf.
class RemovalWindow : public testing::Test {
protected:
    void SetUp() override {
        Dialogs::beginScript();
        // A marker line: a completed removal must replace it, a cancelled or refused one must
        // leave it.
        control<LineView>(tf, "memoResOK")->appendLine(QStringLiteral("from an earlier run"));
    }
    void TearDown() override { Dialogs::endScript(); }

    QString currentPage() { return control<QTabWidget>(tf, "PageControl0")->currentWidget()->objectName(); }
    bool checked(const char* tool) { return control<QAbstractButton>(tf, tool)->isChecked(); }
    QStringList resultLines() { return control<LineView>(tf, "memoResOK")->lines(); }
    // Builds the line the results page shows for one removed directory, quotes included.
    static QString removed(const std::string& path) {
        return "Opération réussie -> Suppression \"" + QString::fromStdString(path) + "\"";
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

TEST_F(RemovalWindow, RemovesEmptyDirectoriesInnermostFirstAndKeepsTheOneWithAFile) {
    tree.dir("chosen/a");
    tree.dir("chosen/b/c");
    tree.file("chosen/d/x.txt", "x");
    tree.dir("chosen/d/e");
    const std::string chosen = tree.path("chosen");
    // The walk follows the file system's listing order: the children's removals first, then the chosen
    // directory's own, each in that order.
    QStringList inner, own;
    // The listing has to be read before the click, while the directories still exist. If it gives
    // a, b, d, the expected lines are b/c and d/e, then a and b; b goes because losing c empties
    // it, d stays for its file.
    for (const auto& entry : std::filesystem::directory_iterator(chosen)) {
        const std::string name = entry.path().filename().string();
        if (name == "b") inner.append(removed(chosen + "/b/c"));
        if (name == "d") inner.append(removed(chosen + "/d/e"));
        if (name != "d") own.append(removed(chosen + "/" + name));
    }
    // A trailing separator names the same directory.
    Dialogs::scriptText(QString::fromStdString(chosen + "/"));
    control<QAbstractButton>(tf, "btDelSubDirEmpty1")->click();

    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, "inputBox");
    EXPECT_EQ(Dialogs::shown()[0].text, kPrompt);
    EXPECT_EQ(resultLines(), inner + own);
    // The chosen directory itself is never a candidate for removal; it still exists here and holds
    // d.
    EXPECT_EQ(listNames(chosen), std::vector<std::string>{"d"});
    EXPECT_EQ(listNames(chosen + "/d"), std::vector<std::string>{"x.txt"});
    EXPECT_EQ(currentPage(), "TS6");
    // The tool bar shows the page on screen.
    EXPECT_FALSE(checked("tb1"));
    EXPECT_TRUE(checked("tb6"));
    EXPECT_TRUE(tf.busy().idle());
}

TEST_F(RemovalWindow, CancelOrAMissingDirectoryChangesNothing) {
    const std::string missing = tree.path("missing");
    struct Case {
        const char* what;
        // An empty string is not a cancel: it is taken as a path that does not exist and gets the
        // message with nothing after the arrow.
        std::optional<std::string> typed;  // nullopt: Cancel
        QStringList messages;
    };
    const Case cases[] = {
        {"cancel", std::nullopt, {}},
        {"missing", missing, {"Ce répertoire n'existe pas !\n\r=> " + QString::fromStdString(missing)}},
        {"empty text", std::string(), {QStringLiteral("Ce répertoire n'existe pas !\n\r=> ")}},
    };
    const QStringList before = resultLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts a new script for each case, so its message list holds nothing from the case
        // before.
        Dialogs::beginScript();
        if (c.typed)
            Dialogs::scriptText(QString::fromStdString(*c.typed));
        else
            Dialogs::scriptCancel();
        control<QAbstractButton>(tf, "btDelSubDirEmpty1")->click();
        QStringList messages;
        // The input box is recorded as well, so only entries of kind "message" are compared.
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == "message") messages.append(shown.text);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(resultLines(), before);
        EXPECT_EQ(currentPage(), "TS1");
    }
}

}  // namespace
}  // namespace fopa::test
