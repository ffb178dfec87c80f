// What page [1] shows while a scan runs: the count of entries found so far and the directory being read,
// updated while the window keeps handling its events, emptied when the scan ends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <thread>

#include "engine/TabMain.h"
#include "tests/app/WindowSupport.h"
#include "tests/support/FaultyFileOps.h"
#include "tests/support/TempTree.h"
#include "widgets/Dialogs.h"

namespace fopa::test {
namespace {

class ScanProgressWindow : public testing::Test {
protected:
    void SetUp() override { Dialogs::beginScript(); }
    void TearDown() override { Dialogs::endScript(); }

    QLabel* label(const char* name) { return control<QLabel>(tf, QString::fromLatin1(name)); }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    TF tf;
};

// A directory slow to answer holds the scan long enough for the labels to show it: the window's timers
// still fire meanwhile.
TEST_F(ScanProgressWindow, TheLabelsShowTheCountAndTheDirectoryWhileTheScanRuns) {
    tree.file("r1/a.txt");
    tree.file("r1/slow/b.txt");
    FaultyFileOps ops;
    ops.beforeDirectory(FaultyFileOps::Op::ReadDirectory, tree.path("r1/slow"),
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    tf.setFileOps(ops);
    control<QLineEdit>(tf, "edDossier1")->setText(QString::fromStdString(tree.path("r1")));
    QStringList below, onListing, onOtherListing;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!label("lbScanProgress")->text().isEmpty()) below.append(label("lbScanProgress")->text());
        if (!label("lbScanProgress1")->text().isEmpty()) onListing.append(label("lbScanProgress1")->text());
        if (!label("lbScanProgress2")->text().isEmpty())
            onOtherListing.append(label("lbScanProgress2")->text());
    });
    watch.start();
    std::this_thread::sleep_for(2 * WindowPump::kInterval);  // the pump's first pass is due
    control<QAbstractButton>(tf, "btOKR1")->click();
    watch.stop();

    const QString slow = "2 éléments trouvés — lecture de " + QString::fromStdString(tree.path("r1/slow"));
    EXPECT_TRUE(below.contains(slow)) << below.join('\n').toStdString();
    EXPECT_TRUE(onListing.contains(slow)) << onListing.join('\n').toStdString();
    EXPECT_TRUE(onOtherListing.isEmpty());
    EXPECT_TRUE(label("lbScanProgress")->text().isEmpty());
    EXPECT_TRUE(label("lbScanProgress1")->text().isEmpty());
    EXPECT_EQ(countOf(tf.programState().r1.files), 2);
}

// A directory too long for the label gives way in its middle; the count stays whole.
TEST_F(ScanProgressWindow, ALongDirectoryIsShortenedInItsMiddle) {
    const std::string deep = "/start" + std::string(20, 'x') + std::string(300, 'd') + "/the-end";
    tf.scanProgress(Side::R2, 12345, deep);
    for (const char* name : {"lbScanProgress", "lbScanProgress2"}) {
        SCOPED_TRACE(name);
        const QLabel* shown = label(name);
        EXPECT_TRUE(shown->text().startsWith("12345 éléments trouvés — lecture de /start"));
        EXPECT_TRUE(shown->text().endsWith("/the-end"));
        EXPECT_TRUE(shown->text().contains(QChar(0x2026)));
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
    }
    EXPECT_TRUE(label("lbScanProgress1")->text().isEmpty());
}

}  // namespace
}  // namespace fopa::test
