// A fast read-only view of lines made of coloured runs, bold or not: every memo and both planned-action
// views. Appending costs O(1); lines are laid out only when painted.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

struct LineRun {
    QString text;
    QColor colour = Qt::black;
    bool bold = false;
    // The run opens a column: the columns of all lines line up, each as wide as its widest text. Only the
    // drawing is aligned; the line's text stays as given. An empty run may open an empty column.
    bool column = false;
};

class LineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LineView(QWidget* parent = nullptr);

    // Appends one line of runs, or one plain black line. `kind` says in a word what the colours of the line
    // tell (a planned action's kind), for those who cannot see them; most lines have none.
    void appendLine(const std::vector<LineRun>& runs, const QString& kind = {});
    void appendLine(const QString& text);
    // Replaces every line by plain lines.
    void setLines(const QStringList& lines);
    void clear();

    int lineCount() const;
    QString lineText(int line) const;
    std::vector<LineRun> lineRuns(int line) const;
    QStringList lines() const;
    int lineLength(int line) const;
    QString lineKind(int line) const;

    // Shown greyed while the view holds no line at all.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholder_; }

    // The character cell where the character at `offset` of `line` is drawn (columns aligned).
    int displayColumn(int line, int offset) const;

    // While set, appending scrolls so the last line is in view: once per pass of the event loop, however many
    // lines were appended.
    void setFollowLast(bool follow) { followLast_ = follow; }
    bool followLast() const { return followLast_; }
    void scrollToLast();

    // Selection by mouse (drag, shift-click), Ctrl+A and Ctrl+C; copy() puts the selection on the clipboard.
    QString selectedText() const;
    bool hasSelection() const { return anchor_ != cursor_; }
    void selectAll();
    void copy() const;

    // The text as one string, the lines joined by '\n', as assistive technology reads it: an offset in it,
    // the line holding an offset, the caret (where the selection ends) and the selection as offsets.
    int characterCount() const;
    int textOffset(int line, int column) const;
    int lineAtTextOffset(int offset) const;
    int caretOffset() const;
    std::pair<int, int> selectionOffsets() const;  // [first, last); equal when nothing is selected
    // Moves the caret to an offset, keeping the selection's anchor when `extend`, and brings its line into
    // view. Up, Down, Page Up, Page Down, Home and End move it too.
    void setCaretOffset(int offset, bool extend = false);
    void setSelectionOffsets(int first, int last);
    // Where the character at `offset` is drawn, in the view's coordinates; the offset drawn at a point.
    QRect characterRect(int offset) const;
    int offsetAt(const QPoint& point) const;

signals:
    void linesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Position {
        int line = 0;
        int column = 0;
        // This clang-tidy reads the defaulted comparison as a literal 0 where a pointer goes.
        // NOLINTNEXTLINE(modernize-use-nullptr)
        auto operator<=>(const Position&) const = default;
    };
    struct StoredRun {
        std::uint32_t end;    // offset one past the run, from the start of its line
        std::uint32_t style;  // index into styles_
    };
    struct StoredLine {
        qsizetype begin;         // offset in text_
        std::uint32_t firstRun;  // index into runs_
        std::uint32_t runCount;
        std::uint32_t firstColumn;  // index into columnStarts_
        std::uint32_t columnCount;  // columns opened by runs; column 0 starts the line and is not stored
    };
    struct Style {
        QRgb colour;
        bool bold;
    };

    std::uint32_t styleOf(const QColor& colour, bool bold);
    // Offset in the line where a column opened by a run starts, and the display cell of that column.
    std::uint32_t columnStart(const StoredLine& stored, std::uint32_t column) const;
    int columnCell(std::uint32_t column) const;
    int offsetAtCell(int line, int cell) const;
    QStringView lineView(int line) const;
    // Scroll ranges, following the last line and repainting wait for the event loop: one pass serves every
    // line appended since the previous one.
    void scheduleRefresh();
    void refreshNow();
    void updateScrollBars();
    int visibleLineCount() const;
    int leftOffset() const;  // x of column 0 in the viewport
    Position positionAt(const QPoint& point) const;
    Position endPosition() const;
    std::pair<Position, Position> selection() const;
    // The selected columns [first, last) of a line; first == last when none is selected. A line wholly
    // inside a multi-line selection also selects its end, shown as one more column.
    std::pair<int, int> selectedColumns(int line) const;
    void drawLine(QPainter& painter, int line, int y, int firstCell, int lastCell);
    void drawSegment(QPainter& painter, int line, int from, int to, const Style& style, bool selected, int y);
    Position positionOf(int offset) const;
    std::optional<int> caretLineFor(int key) const;
    void moveCaret(Position to, bool extend);
    // Tells assistive technology of the lines appended since the last pass, and of a moved caret.
    void announceAppended();
    void announceCaret() const;

    QString text_;  // the characters of every line, one after another
    std::vector<StoredRun> runs_;
    std::vector<StoredLine> lines_;
    std::vector<Style> styles_;
    std::uint32_t lastStyle_ = 0;  // the style looked up last: consecutive runs usually share it
    int widestLine_ = 0;           // in characters, of the lines without columns
    std::vector<std::uint32_t> columnStarts_;
    std::vector<int>
        columnWidths_;  // widest text of each column, column 0 first, over the lines with columns
    std::vector<std::pair<int, QString>> kinds_;  // (line, kind) of the lines that have a kind, in order
    int announced_ = 0;                           // lines assistive technology has been told of
    QString placeholder_;
    bool followLast_ = false;
    bool refreshPending_ = false;
    bool appendedSinceRefresh_ = false;
    Position anchor_, cursor_;
    bool selecting_ = false;
    QFont font_, boldFont_;
    int charWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
};
