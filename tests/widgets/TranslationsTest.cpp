// Qt's own texts in French once the translations are installed (tools/setup.sh installs them).
#include "widgets/Translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>
#include <memory>

#include "tests/widgets/QtPrinting.h"
#include "widgets/Dialogs.h"

namespace {

// Installed for one test only: the other tests read Qt's texts untranslated.
class French : public testing::Test {
protected:
    // The pointer comes back null when the translations are not installed, so the tests that need
    // Qt's texts assert it first.
    void SetUp() override { translator_ = installFrenchTranslations(*qApp); }
    void TearDown() override {
        // Done before the null check, so the default locale goes back even when there is no
        // translator.
        QLocale::setDefault(before_);
        if (!translator_) return;
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    // Filled when gtest constructs the fixture, which precedes SetUp().
    QLocale before_;  // the default locale before the test
    QTranslator* translator_ = nullptr;
};

// Drops each '&' from its own copy, so "&Annuler" gives "Annuler"; a doubled "&&" would vanish
// too.
QString withoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

TEST_F(French, StandardButtonsReadInFrench) {
    ASSERT_NE(translator_, nullptr) << "qt6-translations-l10n is not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save | QDialogButtonBox::Close);
    EXPECT_EQ(withoutMnemonic(buttons.button(QDialogButtonBox::Cancel)->text()), "Annuler");
    EXPECT_EQ(withoutMnemonic(buttons.button(QDialogButtonBox::Save)->text()), "Enregistrer");
    EXPECT_EQ(withoutMnemonic(buttons.button(QDialogButtonBox::Close)->text()), "Fermer");
}

TEST_F(French, TheEditMenuAndTheFileDialogReadInFrench) {
    ASSERT_NE(translator_, nullptr);
    QLineEdit edit;
    // The caller owns this menu; declared after the edit, it is destroyed before it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    // A menu text may carry its shortcut after a tab: "Annuler\tCtrl+Z" is cut to "Annuler".
    for (const QAction* action : menu->actions())
        actions.append(withoutMnemonic(action->text()).section(QLatin1Char('\t'), 0, 0));
    EXPECT_TRUE(actions.contains("Annuler")) << actions.join(", ").toStdString();
    EXPECT_TRUE(actions.contains("Tout sélectionner")) << actions.join(", ").toStdString();

    QFileDialog dialog;
    // Qt's own dialog is asked for because a native one has no child widgets for findChild() to
    // find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(withoutMnemonic(lookIn->text()), "Voir dans :");
}

TEST_F(French, TheFileDialogNamesFoldersInFrenchAndShowsItsColumnTitlesWhole) {
    ASSERT_NE(translator_, nullptr);
    const QDir here = QDir::temp();
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(here.path())), "Dossier");

    QFileDialog dialog(nullptr, QStringLiteral("Choisir"), here.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialogs::fitColumnsToTitles(dialog);
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QStringList titles;
    for (int section = 0; section < details->header()->count(); ++section) {
        const QString title = details->model()->headerData(section, Qt::Horizontal).toString();
        titles.append(title);
        // Strictly wider than the title in the header's own font: a title of 100 pixels needs a
        // section of at least 101.
        EXPECT_GT(details->header()->sectionSize(section),
                  details->header()->fontMetrics().horizontalAdvance(title))
            << title.toStdString();
    }
    // Also keeps the test from passing on a header with no sections, where the loop checks
    // nothing.
    EXPECT_TRUE(titles.contains(QStringLiteral("Dernière modification"))) << titles.join(", ").toStdString();
}

// No translator is asserted here: month names come from QLocale's own data, so only the default
// locale matters.
TEST_F(French, DatesReadInFrench) {
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 22), QStringLiteral("d MMMM yyyy")), "22 décembre 2026");
}

}  // namespace
