#include "widgets/KeyboardReach.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

bool reachable(const QWidget* widget, const QWidget* scope) {
    return widget->isVisibleTo(scope->window()) && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && scope->isAncestorOf(widget);
}

// Captions of push buttons and check boxes (radio buttons are reached by the arrows of their group).
bool takesMnemonic(const QWidget* widget) {
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QCheckBox*>(widget);
}

// The widgets below `scope` that are not inside one of its inner tab widgets.
bool outsideInnerTabs(const QWidget* widget, const QWidget* scope) {
    for (const QWidget* parent = widget->parentWidget(); parent && parent != scope;
         parent = parent->parentWidget())
        if (qobject_cast<const QTabWidget*>(parent)) return false;
    return true;
}

bool isLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The letters a caption can take, in order of preference: the starts of its words, then its other letters.
QString candidateLetters(const QString& caption) {
    QString letters;
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i].toLower();
            const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
            if (isLetter(c) && (pass == 1 || wordStart) && !letters.contains(c)) letters += c;
        }
    }
    return letters;
}

// Where to mark the letter: at the start of a word when it starts one, else where it first comes.
qsizetype markAt(const QString& caption, QChar letter) {
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i].toLower() == letter && (i == 0 || !caption[i - 1].isLetterOrNumber())) return i;
    return caption.toLower().indexOf(letter);
}

// Letters for captions so that no two share one (a matching: a caption whose letters are all taken takes
// one from a caption that can do with another). Earlier captions keep their preferred letters first.
class LetterMatching {
public:
    LetterMatching(QStringList candidates, const QString& taken) : candidates_(std::move(candidates)) {
        for (const QChar c : taken)
            owner_.insert(c, kOutside);
        for (int i = 0; i < int(candidates_.size()); ++i) {
            QSet<QChar> seen;
            place(i, seen);
        }
    }
    // The letter of each caption, or a null character where none could be found.
    QChar letterOf(int caption) const {
        for (auto it = owner_.begin(); it != owner_.end(); ++it)
            if (it.value() == caption) return it.key();
        return {};
    }

private:
    static constexpr int kOutside = -1;  // taken by the enclosing scope: not to be moved
    static constexpr int kFree = -2;

    bool place(int caption, QSet<QChar>& seen) {
        for (const QChar c : candidates_[caption]) {
            if (seen.contains(c)) continue;
            seen.insert(c);
            const int holder = owner_.value(c, kFree);
            if (holder == kOutside) continue;
            if (holder == kFree || place(holder, seen)) {
                owner_.insert(c, caption);
                return true;
            }
        }
        return false;
    }
    QStringList candidates_;
    QHash<QChar, int> owner_;
};

// The push buttons and check boxes of a scope outside its inner tab widgets, in reading order: rows from the
// top, then from the left.
QList<QAbstractButton*> ownButtons(QWidget* scope) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : scope->findChildren<QAbstractButton*>())
        if (takesMnemonic(button) && outsideInnerTabs(button, scope)) buttons.append(button);
    std::stable_sort(buttons.begin(), buttons.end(), [scope](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(scope, QPoint());
        const QPoint pb = b->mapTo(scope, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return buttons;
}

QList<QWidget*> innerPages(QWidget* scope) {
    QList<QWidget*> pages;
    for (QTabWidget* tabs : scope->findChildren<QTabWidget*>())
        if (outsideInnerTabs(tabs, scope))
            for (int i = 0; i < tabs->count(); ++i)
                pages.append(tabs->widget(i));
    return pages;
}

// The captions still without a mnemonic; the letters of the others are added to `taken`.
QList<QAbstractButton*> unmarkedOf(const QList<QAbstractButton*>& buttons, QString& taken) {
    QList<QAbstractButton*> unmarked;
    for (QAbstractButton* button : buttons) {
        if (const QString own = mnemonicOf(button->text()); !own.isEmpty())
            taken += own;
        else
            unmarked.append(button);
    }
    return unmarked;
}

void giveWithin(QWidget* scope, QString taken) {
    const QList<QAbstractButton*> unmarked = unmarkedOf(ownButtons(scope), taken);
    // The scope's own letters are chosen along with those of its fullest inner page, so that they leave it
    // letters enough; the other pages have fewer captions to fit around them.
    const QList<QWidget*> pages = innerPages(scope);
    QList<QAbstractButton*> companions;
    for (QWidget* page : pages) {
        QString ignored = taken;
        const QList<QAbstractButton*> own = unmarkedOf(ownButtons(page), ignored);
        if (own.size() > companions.size()) companions = own;
    }
    QStringList candidates;
    for (QAbstractButton* button : unmarked + companions)
        candidates.append(candidateLetters(button->text()));
    const LetterMatching matching(candidates, taken);
    for (int i = 0; i < int(unmarked.size()); ++i) {
        const QChar letter = matching.letterOf(i);
        if (letter.isNull()) continue;  // every letter of the caption is needed elsewhere: it goes without
        taken += letter;
        QString caption = unmarked[i]->text();
        unmarked[i]->setText(caption.insert(markAt(caption, letter), QLatin1Char('&')));
    }
    for (QWidget* page : pages)
        giveWithin(page, taken);
}

}  // namespace

QList<QWidget*> tabStopsIn(QWidget* scope) {
    QList<QWidget*> stops;
    QWidget* first = scope->window();
    QWidget* widget = first;
    do {
        if (reachable(widget, scope)) stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return stops;
}

bool cycleFocus(QWidget* bar, QWidget* page, bool next) {
    const QList<QWidget*> stops = tabStopsIn(bar) + tabStopsIn(page);
    QWidget* focus = bar->window()->focusWidget();
    const qsizetype at = stops.indexOf(focus);
    if (at < 0 || stops.size() < 2) return false;
    const qsizetype count = stops.size();
    stops[(at + (next ? 1 : count - 1)) % count]->setFocus(next ? Qt::TabFocusReason
                                                                : Qt::BacktabFocusReason);
    return true;
}

void giveMnemonics(QWidget* page) {
    giveWithin(page, QString());
}

QString mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return QString(caption[i + 1].toLower());
    }
    return {};
}
