/*
 * Checks the content a LineView gives back, its selection by mouse and keyboard, the pixels it
 * paints and its scroll bars. Lines go in through appendLine or setLines, events are sent straight
 * to the view or its viewport, and results are read from accessors or from a grabbed image. Mouse
 * and pixel positions come from the view's own font metrics, a cell being as wide as an M. Tests
 * that look at painted text skip when there is no font.
 */
#include "widgets/LineView.h"

#include <gtest/gtest.h>

#include "tests/widgets/QtPrinting.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 128, 0), kBlue(0, 0, 255);

std::vector<LineRun> plannedLine(const QString& code, const QString& verb, const QString& path) {
    return {{code + "  ", kRed, false}, {verb + "  ", Qt::black, true}, {path, kBlue, false}};
}

void expectRuns(const std::vector<LineRun>& actual, const std::vector<LineRun>& expected) {
    // ASSERT leaves this helper, not the calling test, and keeps the loop from reading past the
    // end of actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
        EXPECT_EQ(actual[i].colour.rgb(), expected[i].colour.rgb()) << i;
        EXPECT_EQ(actual[i].bold, expected[i].bold) << i;
    }
}

TEST(LineViewContent, KeepsTextColourAndBoldOfEveryRun) {
    LineView view;
    const auto first = plannedLine("[AB.01]", "Supprimer", "/r1/a");
    // The verb is padded to the nine letters of Supprimer: its four spaces and the two that
    // plannedLine adds must come back as six, not trimmed.
    const auto second = plannedLine("[CA.01]", "Créer    ", "/r2/b");
    view.appendLine(first);
    view.appendLine(second);

    ASSERT_EQ(view.lineCount(), 2);
    EXPECT_EQ(view.lineText(0), "[AB.01]  Supprimer  /r1/a");
    EXPECT_EQ(view.lineText(1), "[CA.01]  Créer      /r2/b");
    expectRuns(view.lineRuns(0), first);
    expectRuns(view.lineRuns(1), second);
}

TEST(LineViewContent, PlainLinesAreOneBlackRun) {
    LineView view;
    view.appendLine(QString("Répertoires trouvés : 0"));
    view.appendLine(QString());
    expectRuns(view.lineRuns(0), {{"Répertoires trouvés : 0", Qt::black, false}});
    EXPECT_TRUE(view.lineRuns(1).empty());
    EXPECT_EQ(view.lines(), QStringList({"Répertoires trouvés : 0", ""}));
}

TEST(LineViewContent, EmptyRunsAreDropped) {
    LineView view;
    view.appendLine(std::vector<LineRun>{{"a", kRed}, {"", kGreen}, {"b", kBlue, true}});
    expectRuns(view.lineRuns(0), {{"a", kRed}, {"b", kBlue, true}});
}

TEST(LineViewContent, TextWithLineBreaksBecomesSeveralLines) {
    LineView view;
    // \r\n counts as one break, like a lone \n or \r: three breaks give four lines, with no empty
    // line between un and deux.
    view.appendLine(QString("un\r\ndeux\ntrois\rquatre"));
    EXPECT_EQ(view.lines(), QStringList({"un", "deux", "trois", "quatre"}));
}

TEST(LineViewContent, SetLinesReplacesAndClearEmpties) {
    LineView view;
    view.appendLine(plannedLine("[AA.00]", "Ne Rien Faire", "/x"));
    view.setLines({"", "Ici, s'afficheront les actions", ""});
    EXPECT_EQ(view.lines(), QStringList({"", "Ici, s'afficheront les actions", ""}));

    // Selected first so that clear has a selection to drop; positions kept from the old lines
    // would refer to text that is gone.
    view.selectAll();
    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_EQ(view.lineText(0), QString());
    EXPECT_TRUE(view.lineRuns(0).empty());
    EXPECT_FALSE(view.hasSelection());
    view.appendLine(QString("après"));
    EXPECT_EQ(view.lines(), QStringList({"après"}));
}

TEST(LineViewContent, OutOfRangeLinesAreEmpty) {
    LineView view;
    view.appendLine(QString("a"));
    EXPECT_EQ(view.lineText(-1), QString());
    EXPECT_EQ(view.lineText(1), QString());
}

// ---- selection

class LineViewSelection : public testing::Test {
protected:
    // The view is shown and its pending events are processed before a test sends positions. In the
    // joined text the four lines start at offsets 0, 7, 14 and 21, each break counting as one
    // character.
    void SetUp() override {
        view.resize(400, 200);
        view.setLines({"abcdef", "ghijkl", "mnopqr"});
        view.appendLine(plannedLine("[BA.02]", "Copier", "/p"));
        view.show();
        QApplication::processEvents();
    }

    // The viewport point between column-1 and column of a line.
    QPoint at(int line, int column) const {
        const QFontMetrics metrics = view.fontMetrics();
        // 2 is the left margin before the first cell, and y is the middle of the line. With cells
        // 8 pixels wide, column 3 gives x = 26. This holds while the view is not scrolled.
        return {2 + column * metrics.horizontalAdvance('M'),
                line * metrics.lineSpacing() + metrics.lineSpacing() / 2};
    }
    void mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void key(int keyCode, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, keyCode, modifiers);
        QApplication::sendEvent(&view, &event);
    }

    LineView view;
};

TEST_F(LineViewSelection, DragSelectsByCharacter) {
    struct Case {
        int fromLine, fromColumn, toLine, toColumn;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, 0, 4, "bcd"},
        {0, 4, 0, 1, "bcd"},  // backwards
        {0, 4, 2, 2, "ef\nghijkl\nmn"},
        {1, 0, 1, 99, "ghijkl"},  // past the end of the line stops at its end
        {3, 0, 3, 9, "[BA.02]  "},
        {2, 3, 2, 3, ""},
    };
    for (const Case& c : cases) {
        drag(at(c.fromLine, c.fromColumn), at(c.toLine, c.toColumn));
        EXPECT_EQ(view.selectedText(), QString(c.expected))
            << c.fromLine << ":" << c.fromColumn << " -> " << c.toLine << ":" << c.toColumn;
    }
}

TEST_F(LineViewSelection, BelowTheLastLineSelectsToTheEnd) {
    // x = 1 lies before the first column, yet the selection must run to the end of the last line:
    // below the text, the horizontal position does not count.
    drag(at(2, 4), QPoint(1, view.viewport()->height() - 1));
    EXPECT_EQ(view.selectedText(), "qr\n[BA.02]  Copier  /p");
}

TEST_F(LineViewSelection, ShiftClickExtendsFromTheAnchor) {
    mouse(QEvent::MouseButtonPress, at(0, 2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0, 2), Qt::NoButton);
    mouse(QEvent::MouseButtonPress, at(1, 3), Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, at(1, 3), Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "cdef\nghi");
}

TEST_F(LineViewSelection, CtrlASelectsAllAndCtrlCCopies) {
    QGuiApplication::clipboard()->clear();
    key(Qt::Key_A, Qt::ControlModifier);
    const QString all = "abcdef\nghijkl\nmnopqr\n[BA.02]  Copier  /p";
    EXPECT_EQ(view.selectedText(), all);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);
}

// The caret goes by whole lines, Shift extends the selection, and the text as one string (what assistive
// technology reads) finds each line at its offset.
TEST_F(LineViewSelection, ArrowsMoveTheCaretByLinesAndShiftSelects) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int caretLine;
        const char* selected;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 1, ""},
        {Qt::Key_Down, Qt::ShiftModifier, 2, "ghijkl\n"},
        {Qt::Key_Up, Qt::NoModifier, 1, ""},
        {Qt::Key_End, Qt::NoModifier, 3, ""},
        {Qt::Key_Home, Qt::ShiftModifier, 0, "abcdef\nghijkl\nmnopqr\n"},
    };
    view.setCaretOffset(0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key, step.modifiers);
        EXPECT_EQ(view.lineAtTextOffset(view.caretOffset()), step.caretLine);
        EXPECT_EQ(view.selectedText(), QString::fromUtf8(step.selected));
    }
    EXPECT_EQ(view.characterCount(), int(view.lines().join(QLatin1Char('\n')).size()));
    for (int line = 0; line < view.lineCount(); ++line)
        EXPECT_EQ(view.lineAtTextOffset(view.textOffset(line, 3)), line);
}

TEST_F(LineViewSelection, CopyWithoutSelectionLeavesTheClipboard) {
    QGuiApplication::clipboard()->setText("avant");
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "avant");
}

// ---- painting

// True when some pixel of the band of one line has the hue of the colour, strongly: smoothed text blends its
// colour with the background, so exact values are rare.
bool lineShows(const QImage& image, int line, int lineHeight, const QColor& colour) {
    for (int y = line * lineHeight; y < (line + 1) * lineHeight && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Hue is an angle, so 355 and 0 are 5 apart, not 355: the shorter way round is taken.
            const int hueDistance = std::abs(pixel.hue() - colour.hue());
            // The saturation test matters for red above all: Qt gives grey, black and white pixels
            // the hue -1, which would otherwise lie 1 away from red's 0.
            if (pixel.saturation() > 150 && std::min(hueDistance, 360 - hueDistance) < 10) return true;
        }
    }
    return false;
}

TEST(LineViewPaint, DrawsEachRunInItsColourAndTheSelectionHighlighted) {
    if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no font to draw with";
    LineView view;
    view.resize(400, 100);
    view.appendLine(
        std::vector<LineRun>{{"[AB.01]  ", kRed}, {"Supprimer  ", Qt::black, true}, {"/r1/a", kBlue}});
    view.appendLine(QString("sélection"));
    view.appendLine(QString("reste"));
    view.show();
    QApplication::processEvents();
    const QFontMetrics metrics = view.fontMetrics();
    // Select the second line only, from its start to its end.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, metrics.lineSpacing() * 1.5), QPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(399, metrics.lineSpacing() * 1.5), QPointF(), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    ASSERT_EQ(view.selectedText(), "sélection");

    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int height = metrics.lineSpacing();
    const QColor highlight = view.palette().highlight().color();
    EXPECT_TRUE(lineShows(image, 0, height, kRed));
    EXPECT_TRUE(lineShows(image, 0, height, kBlue));
    EXPECT_FALSE(lineShows(image, 0, height, highlight));
    EXPECT_TRUE(lineShows(image, 1, height, highlight));
    EXPECT_FALSE(lineShows(image, 2, height, highlight));
}

// ---- aligned columns and the placeholder

// A planned line whose runs open columns: code, verb, first path, second part.
std::vector<LineRun> columnLine(const QString& verb, const QString& path, const QString& second) {
    // The fourth field opens a column. The code run opens none, as it starts the line anyway. An
    // empty path or second part is still passed with its column, so that what follows keeps its
    // place.
    return {{"[EA.01]  ", kRed},
            {verb + "  ", Qt::black, true, true},
            {path, kBlue, false, true},
            {second.isEmpty() ? QString() : "  " + second, kGreen, false, true}};
}

TEST(LineViewColumns, ColumnsLineUpWhileTheTextStaysAsGiven) {
    LineView view;
    view.appendLine(QString("une ligne sans colonnes, plus longue que le reste"));
    view.appendLine(columnLine("Copier", "/r1/a", "/r2/a"));
    view.appendLine(columnLine("Ne Rien Faire", "/r1/un/chemin/long", "/r2/un/chemin/long"));
    view.appendLine(columnLine("Copier", "", "/r2/sans/premier"));  // an empty column keeps its place
    EXPECT_EQ(view.lineText(1), "[EA.01]  Copier  /r1/a  /r2/a");
    EXPECT_EQ(view.lineText(3), "[EA.01]  Copier    /r2/sans/premier");
    const int verbs = 9, paths = 9 + 15, seconds = 9 + 15 + 18;
    for (const int line : {1, 2, 3}) {
        SCOPED_TRACE(line);
        const QString text = view.lineText(line);
        EXPECT_EQ(view.displayColumn(line, 0), 0);
        EXPECT_EQ(view.displayColumn(line, 9), verbs);
        EXPECT_EQ(view.displayColumn(line, int(text.indexOf('/'))), line == 3 ? seconds + 2 : paths);
        EXPECT_EQ(view.displayColumn(line, int(text.lastIndexOf("  /r2")) + 2), seconds + 2);
    }
    // A line without columns is drawn as written.
    EXPECT_EQ(view.displayColumn(0, 20), 20);
    // The widest column of a later line moves the earlier lines along.
    view.appendLine(columnLine("Copier", QString(40, 'x'), "/y"));
    EXPECT_EQ(view.displayColumn(1, int(view.lineText(1).lastIndexOf("  /r2")) + 2), paths + 40 + 2);
}

// The first cell of the line band where the colour shows, or -1.
int firstCellOf(const QImage& image, int line, int lineHeight, int charWidth, const QColor& colour) {
    // Scans column by column, so the first hit is the leftmost pixel of the colour, whatever its
    // height in the line. Taking off the margin of 2 and dividing by the cell width gives the
    // cell: with cells of 8 pixels, x = 402 is cell 50.
    for (int x = 0; x < image.width(); ++x)
        for (int y = line * lineHeight; y < (line + 1) * lineHeight && y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const int hueDistance = std::abs(pixel.hue() - colour.hue());
            if (pixel.saturation() > 150 && std::min(hueDistance, 360 - hueDistance) < 10)
                return (x - 2) / charWidth;
        }
    return -1;
}

TEST(LineViewColumns, AreDrawnWhereTheyLineUpAndSelectedByCell) {
    if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no font to draw with";
    LineView view;
    view.resize(700, 100);
    view.appendLine(columnLine("Copier", "/r1/a", "/r2/a"));
    view.appendLine(columnLine("Supprimer", "/r1/un/chemin/bien/plus/long", "/r2/b"));
    view.show();
    QApplication::processEvents();
    const QFontMetrics metrics = view.fontMetrics();
    const int height = metrics.lineSpacing(), width = metrics.horizontalAdvance('M');
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Paths start at 9 + 11 = 20, after Supprimer and its two spaces, and the longer one is 28
    // wide, so the second parts open at 48 and their slashes stand at about cell 50.
    const int second = firstCellOf(image, 0, height, width, kGreen);
    ASSERT_GT(second, 20);
    EXPECT_EQ(firstCellOf(image, 1, height, width, kGreen), second);
    EXPECT_EQ(firstCellOf(image, 0, height, width, kBlue), firstCellOf(image, 1, height, width, kBlue));

    // A drag from the padding before the second part of line 0 to its end selects that part.
    const int y = height / 2;
    // Eight cells to the left is about cell 42, in the padding after /r1/a, which ends at cell 25.
    // A press there counts as the start of the second part, so its two leading spaces are selected
    // as well.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2 + (second - 8) * width, y), QPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(699, y), QPointF(), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(view.selectedText(), "  /r2/a");
}

TEST(LineViewPlaceholder, ShowsOnlyWhileTheViewIsEmpty) {
    if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no font to draw with";
    LineView view;
    view.resize(300, 60);
    view.show();
    auto inked = [&] {
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background) return true;
        return false;
    };
    EXPECT_FALSE(inked());
    view.setPlaceholderText("Aucune action");
    EXPECT_EQ(view.placeholderText(), "Aucune action");
    EXPECT_TRUE(inked());
    EXPECT_EQ(view.lineCount(), 0);  // the placeholder is no line of the view
    // An empty line has nothing to paint, yet the view is no longer empty, so the placeholder must
    // go.
    view.appendLine(QString());
    EXPECT_FALSE(inked());
    view.clear();
    EXPECT_TRUE(inked());
}

// ---- following the last line

TEST(LineViewFollow, ScrollsToTheLastLineOnceEventsAreProcessed) {
    for (const bool follow : {true, false}) {
        LineView view;
        view.resize(300, 120);
        view.show();
        view.setFollowLast(follow);
        for (int i = 0; i < 500; ++i)
            view.appendLine(plannedLine("[GA.08]", "Copier", QString::number(i)));
        QApplication::processEvents();

        const QScrollBar* bar = view.verticalScrollBar();
        // Makes sure there is something to scroll: with a maximum of 0 both cases would pass.
        EXPECT_GT(bar->maximum(), 400) << follow;
        EXPECT_EQ(bar->value(), follow ? bar->maximum() : 0) << follow;
    }
}

TEST(LineViewFollow, ScrollToLastWorksAtOnce) {
    LineView view;
    view.resize(300, 120);
    view.show();
    for (int i = 0; i < 100; ++i)
        view.appendLine(QString::number(i));
    // No events are processed first, so the call itself has to bring the scroll range up to date
    // with the 100 lines.
    view.scrollToLast();
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST(LineViewFollow, HorizontalRangeCoversTheWidestLine) {
    LineView view;
    view.resize(300, 120);
    view.show();
    view.appendLine(QString(500, 'x'));
    // The short line comes last to check that the range keeps to the widest line instead of
    // following the newest.
    view.appendLine(QString("court"));
    QApplication::processEvents();
    EXPECT_GE(view.horizontalScrollBar()->maximum() + view.viewport()->width(),
              500 * view.fontMetrics().horizontalAdvance('M'));
}

}  // namespace
