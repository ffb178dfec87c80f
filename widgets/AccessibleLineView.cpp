/*
 * Lets assistive technology read and steer a LineView through Qt's accessibility interfaces. Once
 * registered, a factory wraps each LineView that Qt asks about in an adapter that keeps no text or
 * caret of its own: it asks the view at each call, so answers follow the view's present state.
 * Offsets count characters over the whole text, the '\n' between lines included, and ranges
 * exclude their end. Line requests are answered from the view's line lookups, while word,
 * character and sentence boundaries are left to Qt's default implementation.
 */
#include "widgets/AccessibleLineView.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <tuple>

#include "widgets/LineView.h"

namespace {

// The view's text is its lines joined by '\n': a screen reader reads it line by line, by word or character,
// and walks it with the view's caret.
class AccessibleLineView final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleLineView(LineView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // The cast matters because the result is a void*: the text interface is the second base, at
    // another address than the object's start, so returning plain this would give callers a wrong
    // pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        result.readOnly = true;
        result.multiLine = true;
        result.selectableText = true;
        return result;
    }

    // With no name of its own, a view is called by its placeholder.
    QString text(QAccessible::Text type) const override {
        QString result = QAccessibleWidget::text(type);
        if (type == QAccessible::Name && result.isEmpty()) result = view()->placeholderText();
        if (type == QAccessible::Description && result.isEmpty()) result = kindAtCaret();
        return result;
    }

    // ---- QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !view()->hasSelection()) return;
        std::tie(*startOffset, *endOffset) = view()->selectionOffsets();
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        view()->setSelectionOffsets(startOffset, endOffset);
    }
    // Puts the caret back where it already is, leaving it to setCaretOffset() to drop the
    // selection.
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) view()->setCaretOffset(view()->caretOffset());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) view()->setSelectionOffsets(startOffset, endOffset);
    }
    int cursorPosition() const override { return view()->caretOffset(); }
    void setCursorPosition(int position) override { view()->setCaretOffset(position); }
    int characterCount() const override { return view()->characterCount(); }
    QRect characterRect(int offset) const override {
        const QRect local = view()->characterRect(offset);
        return QRect(view()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return view()->offsetAt(view()->mapFromGlobal(point));
    }
    // The end is visited first and the start last, so the caret is left at startIndex.
    void scrollToSubstring(int startIndex, int endIndex) override {
        view()->setCaretOffset(endIndex);
        view()->setCaretOffset(startIndex);
    }

    QString text(int startOffset, int endOffset) const override {
        const int first = std::clamp(startOffset, 0, characterCount());
        // The lower bound is first, not 0, so a reversed range comes out empty.
        const int last = std::clamp(endOffset, first, characterCount());
        QString result;
        for (int line = view()->lineAtTextOffset(first); line < view()->lineCount(); ++line) {
            const int begin = view()->textOffset(line, 0);
            // A line beginning exactly at last still counts, for its '\n' lies before it: text(0,
            // 3) over "ab" and "cde" is "ab\n".
            if (begin > last) break;
            if (begin > first) result += QLatin1Char('\n');
            const int from = std::max(first, begin) - begin;
            const int to = std::min(last, begin + view()->lineLength(line)) - begin;
            if (to > from) result += view()->lineText(line).mid(from, to - from);
        }
        return result;
    }

    // Lines are found directly, whatever the size of the text; the other boundaries look at the line only.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        return lineOrBase(0, offset, boundaryType, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override {
        return lineOrBase(-1, offset, boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override {
        return lineOrBase(1, offset, boundaryType, startOffset, endOffset);
    }

    // The run holding the offset: its colour and weight as assistive technology names them, and the kind of
    // its line ("kind:copie;"), which the colours stand for.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int line = view()->lineAtTextOffset(offset);
        const int lineStart = view()->textOffset(line, 0);
        // When no run holds the column, as on the '\n' after a line, the range stays the whole
        // line and only its kind is reported.
        const int column = offset - lineStart;
        *startOffset = lineStart;
        *endOffset = lineStart + view()->lineLength(line);
        QString result;
        if (const QString kind = view()->lineKind(line); !kind.isEmpty())
            result += QStringLiteral("kind:%1;").arg(kind);
        int runStart = 0;
        for (const LineRun& run : view()->lineRuns(line)) {
            const int runEnd = runStart + int(run.text.size());
            // For a line starting at offset 10 with runs "ab" and "cd", offset 13 is column 3,
            // inside the second run, which gives the range 12 to 14.
            if (column >= runStart && column < runEnd) {
                *startOffset = lineStart + runStart;
                *endOffset = lineStart + runEnd;
                result += QStringLiteral("color:rgb(%1,%2,%3);")
                              .arg(run.colour.red())
                              .arg(run.colour.green())
                              .arg(run.colour.blue());
                if (run.bold) result += QStringLiteral("font-weight:bold;");
                break;
            }
            runStart = runEnd;
        }
        return result;
    }

    // The kind of the caret's line, said with the view.
    QString kindAtCaret() const { return view()->lineKind(view()->lineAtTextOffset(view()->caretOffset())); }

private:
    LineView* view() const { return static_cast<LineView*>(widget()); }

    // The step picks the line before (-1), at (0) or after (1) the offset; an empty string with
    // both offsets at -1 means there is no such text.
    QString lineOrBase(int step, int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const {
        *startOffset = *endOffset = -1;
        if (view()->lineCount() == 0) return {};
        if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
            const int line = view()->lineAtTextOffset(std::clamp(offset, 0, characterCount())) + step;
            if (line < 0 || line >= view()->lineCount()) return {};
            *startOffset = view()->textOffset(line, 0);
            *endOffset = *startOffset + view()->lineLength(line);
            return view()->lineText(line);
        }
        // Without a boundary the whole text is the answer whatever the step, before and after
        // included.
        if (boundaryType == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return text(0, characterCount());
        }
        // The qualified calls reach Qt's implementation directly; unqualified ones would dispatch
        // to the overrides above and come back here without end.
        switch (step) {
            case -1:
                return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                                  endOffset);
            case 1:
                return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                                 endOffset);
            default:
                return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
        }
    }
};

// Qt offers objects of other kinds too; null leaves them to other factories or to Qt's own
// interfaces.
QAccessibleInterface* lineViewFactory(const QString& /*className*/, QObject* object) {
    if (auto* view = qobject_cast<LineView*>(object); view && view->isWidgetType())
        return new AccessibleLineView(view);
    return nullptr;
}

}  // namespace

// The static's initialiser runs on the first call only, so the factory is installed once however
// many views are made.
void registerAccessibleLineView() {
    static const bool installed = [] {
        QAccessible::installFactory(lineViewFactory);
        return true;
    }();
    (void)installed;
}
