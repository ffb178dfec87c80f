/*
 * Keeps the text of all lines in one string, with tables of lines, runs, column starts and styles
 * that index into it, and paints the rows in view from these. Appending extends the tables and
 * arms a zero-delay timer; that one pass then sets the scroll ranges, follows the last line,
 * informs assistive technology and repaints. Mouse, keyboard and accessibility calls move the same
 * two positions, anchor and cursor, whose sorted pair is the selection. Three measures must not be
 * mixed: the offset in a line, the display cell after column alignment, and the offset in the
 * joined text, which counts one more character per line break.
 */
#include "widgets/LineView.h"

#include "widgets/AccessibleLineView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

constexpr int kMargin = 2;  // pixels left of column 0

// "Courier New" 8 pt when the system has it (or a monospace substitute), else the system's fixed font.
QFont fixedFont() {
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::Monospace);
    // QFontInfo describes the font really matched, not the one asked for, so a proportional
    // substitute is caught here.
    if (QFontInfo(font).fixedPitch()) return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    return font;
}

}  // namespace

// boldFont_ is copied from font_, so font_ must stay declared before it: members are initialised
// in the order of their declaration.
LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent), font_(fixedFont()), boldFont_(font_) {
    registerAccessibleLineView();
    boldFont_.setBold(true);
    setFont(font_);  // so fontMetrics() of the view tells where its columns are
    const QFontMetrics metrics(font_);
    // Columns sit at multiples of one advance, so bold runs cannot shift the columns after them.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Both sizes are kept at 1 or more because scrolling, painting and hit testing divide by them.
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// ---- content

void LineView::appendLine(const std::vector<LineRun>& runs, const QString& kind) {
    // The line is not stored yet, so lineCount() is its index. Indices therefore only rise in
    // kinds_, which the binary search in lineKind() needs.
    if (!kind.isEmpty()) kinds_.emplace_back(lineCount(), kind);
    const qsizetype begin = text_.size();
    const auto firstRun = std::uint32_t(runs_.size());
    const auto firstColumn = std::uint32_t(columnStarts_.size());
    for (const LineRun& run : runs) {
        // Recorded before the run's text is appended and before empty runs are skipped, so an
        // empty run can still open a column. The start is relative to the line, not to text_.
        if (run.column) columnStarts_.push_back(std::uint32_t(text_.size() - begin));
        if (run.text.isEmpty()) continue;
        text_.append(run.text);
        // Only the end is stored; a run starts where the previous one of its line ended, the first
        // at 0.
        runs_.push_back({std::uint32_t(text_.size() - begin), styleOf(run.colour, run.bold)});
    }
    const auto columnCount = std::uint32_t(columnStarts_.size() - firstColumn);
    lines_.push_back({begin, firstRun, std::uint32_t(runs_.size() - firstRun), firstColumn, columnCount});
    const int length = int(text_.size() - begin);
    // Plain lines are measured apart, so a long one does not widen column 0 for the lines that
    // have columns.
    if (columnCount == 0) {
        widestLine_ = std::max(widestLine_, length);
    } else {
        // Each column's width only grows: earlier lines move along when they are next painted.
        if (columnWidths_.size() < columnCount + 1) columnWidths_.resize(columnCount + 1, 0);
        const StoredLine& stored = lines_.back();
        // One pass more than columnCount, since column 0 has no stored start. Runs "ab", "cde" and
        // "f", the last two opening columns, give starts 2 and 5, length 6 and widths 2, 3 and 1.
        for (std::uint32_t c = 0; c <= columnCount; ++c) {
            const std::uint32_t end = c == columnCount ? std::uint32_t(length) : columnStart(stored, c + 1);
            columnWidths_[c] = std::max(columnWidths_[c], int(end - columnStart(stored, c)));
        }
    }
    // Set only by appending, so a refresh for another reason, such as clear(), does not scroll to
    // the end.
    appendedSinceRefresh_ = true;
    scheduleRefresh();
    emit linesChanged();
}

void LineView::appendLine(const QString& text) {
    // A text with line breaks becomes several lines, as a memo shows it.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // "\r\n" comes first in the pattern so that the pair counts as one break. A break at the
        // end of the text gives a last empty line: "a\n" becomes two lines.
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
        for (const QString& part : parts)
            appendLine(std::vector<LineRun>{{part}});
        return;
    }
    appendLine(std::vector<LineRun>{{text}});
}

// An entry that contains line breaks becomes several lines, so lineCount() can end up larger than
// the list. linesChanged is emitted for the clearing and again for each line added.
void LineView::setLines(const QStringList& lines) {
    clear();
    for (const QString& line : lines)
        appendLine(line);
}

void LineView::clear() {
    // The removal event carries the old text, so it must be built before the tables are emptied.
    // With nothing announced yet there is nothing to take back.
    if (QAccessible::isActive() && announced_ > 0) {
        QAccessibleTextRemoveEvent removed(this, 0, lines().join(QLatin1Char('\n')));
        QAccessible::updateAccessibility(&removed);
    }
    // The next lines then count as new from index 0 in announceAppended().
    announced_ = 0;
    kinds_.clear();
    text_.clear();
    // styles_ is left alone: no index into it remains, and the next lines can reuse its entries.
    runs_.clear();
    lines_.clear();
    widestLine_ = 0;
    columnStarts_.clear();
    columnWidths_.clear();
    // Both positions index lines_, so they may not outlive the lines they point to.
    anchor_ = cursor_ = Position{};
    selecting_ = false;
    scheduleRefresh();
    emit linesChanged();
}

int LineView::lineCount() const {
    return int(lines_.size());
}

int LineView::lineLength(int line) const {
    if (line < 0 || line >= lineCount()) return 0;
    // Lines lie back to back in text_, so a line ends where the next begins, and the last one at
    // the end of the text.
    const qsizetype end = line + 1 < lineCount() ? lines_[std::size_t(line) + 1].begin : text_.size();
    return int(end - lines_[std::size_t(line)].begin);
}

QString LineView::lineKind(int line) const {
    const auto found = std::lower_bound(kinds_.begin(), kinds_.end(), line,
                                        [](const auto& entry, int wanted) { return entry.first < wanted; });
    return found != kinds_.end() && found->first == line ? found->second : QString();
}

// Points into text_ without copying, so the result holds only until the text next changes. The
// line must exist; the callers see to that.
QStringView LineView::lineView(int line) const {
    return QStringView(text_).mid(lines_[std::size_t(line)].begin, lineLength(line));
}

QString LineView::lineText(int line) const {
    if (line < 0 || line >= lineCount()) return {};
    return lineView(line).toString();
}

// Rebuilds the runs from their stored ends. Empty runs were not stored and column marks are not
// given back, so the result can differ from what was appended.
std::vector<LineRun> LineView::lineRuns(int line) const {
    std::vector<LineRun> result;
    if (line < 0 || line >= lineCount()) return result;
    const StoredLine& stored = lines_[std::size_t(line)];
    const QStringView text = lineView(line);
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < stored.runCount; ++i) {
        const StoredRun& run = runs_[stored.firstRun + i];
        const Style& style = styles_[run.style];
        result.push_back({text.mid(start, run.end - start).toString(), QColor(style.colour), style.bold});
        start = run.end;
    }
    return result;
}

QStringList LineView::lines() const {
    QStringList result;
    result.reserve(lineCount());
    for (int line = 0; line < lineCount(); ++line)
        result.append(lineText(line));
    return result;
}

void LineView::setPlaceholderText(const QString& text) {
    placeholder_ = text;
    viewport()->update();
}

// ---- columns

std::uint32_t LineView::columnStart(const StoredLine& stored, std::uint32_t column) const {
    // Stored starts begin with column 1, hence the minus one.
    return column == 0 ? 0 : columnStarts_[stored.firstColumn + column - 1];
}

// Adds the widths of the columns before this one: widths 2, 3 and 1 put column 2 at cell 5. Asked
// for the number of widths, it gives the total width, as updateScrollBars() uses it.
int LineView::columnCell(std::uint32_t column) const {
    int cell = 0;
    for (std::uint32_t c = 0; c < column && c < columnWidths_.size(); ++c)
        cell += columnWidths_[c];
    return cell;
}

// An offset belongs to the last column that starts at or before it (an empty column gives way to the next).
int LineView::displayColumn(int line, int offset) const {
    if (line < 0 || line >= lineCount()) return offset;
    const StoredLine& stored = lines_[std::size_t(line)];
    // Searches from the last column backwards; column 0 starts at 0 and ends the loop for small or
    // negative offsets.
    std::uint32_t column = stored.columnCount;
    while (column > 0 && columnStart(stored, column) > std::uint32_t(std::max(offset, 0)))
        --column;
    // With column widths 4, 3 and 1 and starts 2 and 5 in this line, offset 3 lies in column 1,
    // which is drawn from cell 4: 4 + 3 - 2 = cell 5.
    return columnCell(column) + offset - int(columnStart(stored, column));
}

// The offset drawn at a character cell: cells in the padding after a column's text take the column's end.
int LineView::offsetAtCell(int line, int cell) const {
    const StoredLine& stored = lines_[std::size_t(line)];
    const int length = lineLength(line);
    for (std::uint32_t column = 0; column <= stored.columnCount; ++column) {
        const bool last = column == stored.columnCount;
        // Skips the columns that end at or before the cell; the last column of the line takes
        // whatever is left.
        if (!last && cell >= columnCell(column + 1)) continue;
        const int start = int(columnStart(stored, column));
        const int end = last ? length : int(columnStart(stored, column + 1));
        // With widths 4, 3 and 1 and starts 2 and 5, cell 5 gives 2 + 5 - 4 = offset 3, the
        // reverse of displayColumn(). Cell 3 is padding of column 0 and is cut back to its end, 2.
        return std::clamp(start + cell - columnCell(column), start, end);
    }
    return length;
}

std::uint32_t LineView::styleOf(const QColor& colour, bool bold) {
    // rgb() leaves out the alpha channel, so colours that differ only in transparency share a
    // style.
    const QRgb rgb = colour.rgb();
    auto matches = [&](std::uint32_t i) { return styles_[i].colour == rgb && styles_[i].bold == bold; };
    // The size test covers the first call, when styles_ is still empty.
    if (lastStyle_ < styles_.size() && matches(lastStyle_)) return lastStyle_;
    for (std::uint32_t i = 0; i < styles_.size(); ++i)
        if (matches(i)) return lastStyle_ = i;
    // Styles are only ever added, so the indices held in runs_ stay valid.
    styles_.push_back({rgb, bold});
    return lastStyle_ = std::uint32_t(styles_.size() - 1);
}

// ---- scrolling

void LineView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    // The view is the timer's context object, so the call is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void LineView::refreshNow() {
    // Cleared first, so that anything appended during this pass arms a new one.
    refreshPending_ = false;
    // Comes before following the last line, because maximum() still reflects the old line count
    // until then.
    updateScrollBars();
    if (followLast_ && appendedSinceRefresh_) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    appendedSinceRefresh_ = false;
    announceAppended();
    viewport()->update();
}

// One event for all the lines of a pass. While the view follows the newest line its caret goes there too,
// so a screen reader reads each new line as it comes, and only then.
void LineView::announceAppended() {
    if (announced_ >= lineCount()) return;
    const int first = announced_;
    // Advanced even when accessibility is off, so turning it on later does not announce old lines
    // as new.
    announced_ = lineCount();
    if (!QAccessible::isActive()) return;
    QString added;
    for (int line = first; line < lineCount(); ++line)
        added += (line > 0 ? QStringLiteral("\n") : QString()) + lineView(line).toString();
    // The insertion point is the end of the last announced line, and the added text begins with
    // the break. After "ab", a new line "cd" is inserted at offset 2 as "\ncd".
    QAccessibleTextInsertEvent inserted(this, first == 0 ? 0 : textOffset(first - 1, lineLength(first - 1)),
                                        added);
    QAccessible::updateAccessibility(&inserted);
    // Moving both ends would destroy a selection or a drag under way, so the caret then stays
    // where it is.
    if (followLast_ && !hasSelection() && !selecting_) {
        anchor_ = cursor_ = {lineCount() - 1, 0};
        announceCaret();
    }
}

void LineView::scrollToLast() {
    // The refresh for recent lines may still be waiting, so the range is brought up to date here.
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LineView::visibleLineCount() const {
    // Counts whole rows only, and at least one, so page steps and caret scrolling work even in a
    // tiny view.
    return std::max(1, viewport()->height() / lineHeight_);
}

int LineView::leftOffset() const {
    return kMargin - horizontalScrollBar()->value();
}

void LineView::updateScrollBars() {
    const int visible = visibleLineCount();
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int widest = std::max(widestLine_, columnCell(std::uint32_t(columnWidths_.size())));
    const int contentWidth = widest * charWidth_ + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth_);
}

void LineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// ---- painting

void LineView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (lines_.empty() && !placeholder_.isEmpty()) {
        painter.setFont(font_);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QPoint(leftOffset(), ascent_), placeholder_);
        return;
    }
    const int first = verticalScrollBar()->value();
    // One row more than the whole ones, for the row cut by the bottom edge.
    const int last = std::min(lineCount(), first + visibleLineCount() + 1);
    const int firstCell = horizontalScrollBar()->value() / charWidth_;
    // Horizontal scrolling goes by pixels, so the two extra cells cover those cut at the edges.
    const int lastCell = firstCell + viewport()->width() / charWidth_ + 2;
    for (int line = first; line < last; ++line)
        drawLine(painter, line, (line - first) * lineHeight_, firstCell, lastCell);
}

// firstCell and lastCell: the character cells in view.
void LineView::drawLine(QPainter& painter, int line, int y, int firstCell, int lastCell) {
    const auto [selFirst, selLast] = selectedColumns(line);
    if (selFirst < selLast) {
        // The end of the line is one cell past its last character.
        const int length = lineLength(line);
        // Offsets are limited to the line's length before conversion, and the selected line end is
        // added as a cell. A plain line of 5 characters wholly selected has columns [0, 6) and
        // fills 6 cells.
        const int from = displayColumn(line, std::min(selFirst, length));
        const int to = displayColumn(line, std::min(selLast, length)) + (selLast > length ? 1 : 0);
        painter.fillRect(leftOffset() + from * charWidth_, y, (to - from) * charWidth_, lineHeight_,
                         palette().highlight());
    }
    const StoredLine& stored = lines_[std::size_t(line)];
    int start = 0;
    for (std::uint32_t i = 0; i < stored.runCount; ++i) {
        const StoredRun& run = runs_[stored.firstRun + i];
        // Only the cells in view are drawn, so a very long line costs no more than a short one. A run lies
        // within one column, so its cells follow its offsets one for one.
        const int shift = displayColumn(line, start) - start;
        // Turns the cells in view back into offsets. A run at offsets 2 to 5 drawn from cell 4 has
        // a shift of 2, so with cell 6 the first in view, drawing starts at offset 4.
        const int from = std::max(start, firstCell - shift);
        const int to = std::min(int(run.end), lastCell - shift);
        // Must move on before the skip below, or the next run would be taken to start where this
        // one did.
        start = int(run.end);
        if (from >= to) continue;
        const Style& style = styles_[run.style];
        // Cuts the run into parts before, inside and after the selection: run 2 to 10 with
        // selection 4 to 7 gives 2-4, 4-7 and 7-10. Without a selection, a and b both equal from
        // and the last part is the whole run.
        const int a = std::clamp(selFirst, from, to);
        const int b = std::clamp(selLast, a, to);
        drawSegment(painter, line, from, a, style, false, y);
        drawSegment(painter, line, a, b, style, true, y);
        drawSegment(painter, line, b, to, style, false, y);
    }
}

void LineView::drawSegment(QPainter& painter, int line, int from, int to, const Style& style, bool selected,
                           int y) {
    if (from >= to) return;
    painter.setFont(style.bold ? boldFont_ : font_);
    painter.setPen(selected ? palette().highlightedText().color() : QColor(style.colour));
    // drawText() takes the baseline, hence the ascent added to the top of the row.
    painter.drawText(QPoint(leftOffset() + displayColumn(line, from) * charWidth_, y + ascent_),
                     lineView(line).mid(from, to - from).toString());
}

// ---- selection

LineView::Position LineView::endPosition() const {
    if (lines_.empty()) return {};
    return {lineCount() - 1, lineLength(lineCount() - 1)};
}

std::pair<LineView::Position, LineView::Position> LineView::selection() const {
    // Positions compare by line, then by column. std::minmax returns references to the two
    // members; the return type copies them, so the result does not change when the caret moves.
    return std::minmax(anchor_, cursor_);
}

std::pair<int, int> LineView::selectedColumns(int line) const {
    const auto [first, last] = selection();
    if (first == last || line < first.line || line > last.line) return {0, 0};
    const int from = line == first.line ? first.column : 0;
    // The extra column stands for the line break, which is selected on every line of the selection
    // but the last.
    const int to = line == last.line ? last.column : lineLength(line) + 1;
    return {from, to};
}

LineView::Position LineView::positionAt(const QPoint& point) const {
    if (lines_.empty()) return {};
    // Division rounds towards zero, so a point just above the view would count as the first row;
    // -1 makes it the row above, and dragging upwards extends the selection.
    const int row = verticalScrollBar()->value() + (point.y() >= 0 ? point.y() / lineHeight_ : -1);
    if (row >= lineCount()) return endPosition();
    const int line = std::max(0, row);
    // Rounds to the nearest cell edge, so a click on the right half of a character puts the caret
    // after it: 13 pixels at width 8 give cell 2.
    const int cell = int(std::lround(double(point.x() - leftOffset()) / charWidth_));
    return {line, offsetAtCell(line, std::max(cell, 0))};
}

QString LineView::selectedText() const {
    const auto [first, last] = selection();
    // Also returns for an empty view, where both positions are zero and there is no line to read.
    if (first == last) return {};
    QString result;
    for (int line = first.line; line <= last.line; ++line) {
        const int from = line == first.line ? first.column : 0;
        const int to = line == last.line ? last.column : lineLength(line);
        if (line > first.line) result += QLatin1Char('\n');
        result += lineView(line).mid(from, to - from);
    }
    return result;
}

void LineView::selectAll() {
    // Sets both ends directly rather than through moveCaret(), which would scroll the view to the
    // last line.
    anchor_ = {};
    cursor_ = endPosition();
    viewport()->update();
}

void LineView::copy() const {
    // Without a selection the clipboard keeps what it holds.
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

// ---- the text as one string

int LineView::characterCount() const {
    return int(text_.size()) + std::max(0, lineCount() - 1);
}

int LineView::textOffset(int line, int column) const {
    if (lines_.empty()) return 0;
    line = std::clamp(line, 0, lineCount() - 1);
    return int(lines_[std::size_t(line)].begin) + line + std::clamp(column, 0, lineLength(line));
}

int LineView::lineAtTextOffset(int offset) const {
    if (lines_.empty()) return 0;
    // The last line whose first character is at or before the offset; a line break belongs to its line.
    int low = 0;
    int high = lineCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (textOffset(middle, 0) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

LineView::Position LineView::positionOf(int offset) const {
    const int line = lineAtTextOffset(offset);
    // Offsets outside the text are accepted: a negative one gives the start, one too large the end
    // of the last line.
    return {line, std::clamp(offset - textOffset(line, 0), 0, lineLength(line))};
}

int LineView::caretOffset() const {
    return textOffset(cursor_.line, cursor_.column);
}

std::pair<int, int> LineView::selectionOffsets() const {
    const auto [first, last] = selection();
    return {textOffset(first.line, first.column), textOffset(last.line, last.column)};
}

void LineView::setCaretOffset(int offset, bool extend) {
    moveCaret(positionOf(offset), extend);
}

void LineView::setSelectionOffsets(int first, int last) {
    // The anchor is set first, because moveCaret() with extend leaves it in place.
    anchor_ = positionOf(first);
    moveCaret(positionOf(last), true);
}

void LineView::moveCaret(Position to, bool extend) {
    // Read before the caret moves, so that a selection just lost is reported as well as a new one.
    const bool hadSelection = hasSelection();
    cursor_ = to;
    if (!extend) anchor_ = cursor_;
    // The caret's line comes into view.
    QScrollBar* bar = verticalScrollBar();
    if (cursor_.line < bar->value()) bar->setValue(cursor_.line);
    if (cursor_.line >= bar->value() + visibleLineCount())
        bar->setValue(cursor_.line - visibleLineCount() + 1);
    viewport()->update();
    announceCaret();
    if ((hadSelection || hasSelection()) && QAccessible::isActive()) {
        const auto [first, last] = selectionOffsets();
        QAccessibleTextSelectionEvent selected(this, first, last);
        QAccessible::updateAccessibility(&selected);
    }
}

void LineView::announceCaret() const {
    if (!QAccessible::isActive()) return;
    // The event's constructor wants a non-const object; the view itself is not changed here.
    QAccessibleTextCursorEvent moved(const_cast<LineView*>(this), caretOffset());
    QAccessible::updateAccessibility(&moved);
}

QRect LineView::characterRect(int offset) const {
    const Position at = positionOf(offset);
    // Negative for a line above the view, so the rectangle may lie outside the visible area.
    const int row = at.line - verticalScrollBar()->value();
    const QRect cell(leftOffset() + displayColumn(at.line, at.column) * charWidth_, row * lineHeight_,
                     charWidth_, lineHeight_);
    return cell.translated(viewport()->pos());
}

int LineView::offsetAt(const QPoint& point) const {
    // Takes off the viewport's position that characterRect() adds, since positionAt() works in
    // viewport coordinates.
    const Position at = positionAt(point - viewport()->pos());
    return textOffset(at.line, at.column);
}

void LineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // Set directly rather than through moveCaret(), which would announce the caret; that waits for
    // the release of the button.
    cursor_ = positionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
    selecting_ = true;
    viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls one line per move, so a selection can grow beyond the view.
    if (point.y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (point.y() >= viewport()->height()) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // Worked out after the scrolling above, so it takes in the line just brought into view.
    cursor_ = positionAt(point);
    viewport()->update();
}

void LineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        // A selection made by the mouse is told once, when it is made.
        moveCaret(cursor_, true);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

std::optional<int> LineView::caretLineFor(int key) const {
    if (lines_.empty()) return std::nullopt;
    // One line less than a full page, so a line of the old page stays in view as context.
    const int page = std::max(1, visibleLineCount() - 1);
    // A caret scrolled out of view starts again from the first line in view, so the view does not jump.
    const int top = verticalScrollBar()->value();
    const bool inView = cursor_.line >= top && cursor_.line < top + visibleLineCount();
    const int from = inView ? cursor_.line : std::min(top, lineCount() - 1);
    const int step = inView ? 1 : 0;
    switch (key) {
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return lineCount() - 1;
        case Qt::Key_Up:
            return std::max(0, from - step);
        case Qt::Key_Down:
            return std::min(lineCount() - 1, from + step);
        case Qt::Key_PageUp:
            return std::max(0, from - page);
        case Qt::Key_PageDown:
            return std::min(lineCount() - 1, from + page);
        default:
            // No value means the key does not move the caret, and keyPressEvent() hands it to the
            // base class.
            return std::nullopt;
    }
}

void LineView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (const std::optional<int> line = caretLineFor(event->key())) {
        // The caret goes by whole lines: Home and End to the first and last, a screen reader reads each.
        moveCaret({*line, 0}, event->modifiers().testFlag(Qt::ShiftModifier));
        if (event->key() == Qt::Key_End) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LineView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copier"), this, &LineView::copy);
    // The state is fixed as the menu opens; exec() below returns only once the menu is closed, so
    // the menu can live on the stack.
    copyAction->setEnabled(hasSelection());
    menu.addAction(QStringLiteral("Tout sélectionner"), this, &LineView::selectAll);
    menu.exec(event->globalPos());
}
