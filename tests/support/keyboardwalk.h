#pragma once
// A window as a person at the keyboard and a screen reader meet it: the focus chain
// Tab walks through the shown top-level window, what each stop is called, and the
// mnemonic letters of its controls and menus.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace keyboardwalk {

using namespace Qt::Literals::StringLiterals;

struct Stop
{
    QWidget* widget = nullptr;
    QString name; // what a screen reader announces
    QRect rect;   // on the screen
};

// The control's name, else the label that names it (how an editable list box is
// announced here: its name is its text, and its label is told beside it).
inline QString spokenName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QString();
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (!name.isEmpty())
        return name;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
        const QString label = other->text(QAccessible::Name).trimmed();
        if (!label.isEmpty())
            return label;
    }
    return QString();
}

// A name for messages: the objectName, else the class.
inline QString label(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The focus stops Tab reaches in `top`'s window, from the one focused now, until the
// chain comes round (at most `maxSteps` keys). The keys go to the window's QWindow.
inline QList<Stop> focusChain(QWidget* top, int maxSteps = 80)
{
    QList<Stop> stops;
    QWindow* window = top->window()->windowHandle();
    // A window that has just come up may have no focus yet: the first Tab gives it.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != top->window())
        QTest::keyClick(window, Qt::Key_Tab);
    for (int i = 0; i < maxSteps; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (!f || f->window() != top->window())
            break;
        bool seen = false;
        for (const Stop& s : stops)
            seen = seen || s.widget == f;
        if (seen)
            break;
        stops.append({f, spokenName(f), QRect(f->mapToGlobal(QPoint(0, 0)), f->size())});
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return stops;
}

// The stops a screen reader could not name.
inline QStringList nameless(const QList<Stop>& stops)
{
    QStringList out;
    for (const Stop& s : stops) {
        if (s.name.isEmpty())
            out << label(s.widget);
    }
    return out;
}

// Tab goes the way one reads: from the first control (top left) each stop lies
// further down than the one before, or in the same row further right, or in a column
// further right; the last one goes round to the first. The pairs that go against it,
// "from -> to".
inline QStringList againstReadingOrder(QList<Stop> stops)
{
    QStringList out;
    if (stops.isEmpty())
        return out;
    // The walk may have started anywhere: begin it where reading begins, at the leftmost
    // control of the top row (a field beside its label on top of a list comes first,
    // though the list reaches further left).
    qsizetype top = 0;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops[i].rect.top() < stops[top].rect.top())
            top = i;
    }
    qsizetype first = top;
    const QRect row = stops[top].rect;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QRect r = stops[i].rect;
        if (r.top() < row.bottom() && row.top() < r.bottom() && r.left() < stops[first].rect.left())
            first = i;
    }
    std::rotate(stops.begin(), stops.begin() + first, stops.end());
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRect a = stops[i - 1].rect;
        const QRect b = stops[i].rect;
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        const bool nextColumn = b.left() >= a.right(); // a column of buttons beside the fields
        const bool ahead = nextColumn || (sameRow ? b.left() >= a.left() : b.top() >= a.center().y());
        if (!ahead)
            out << label(stops[i - 1].widget) + u" -> "_s + label(stops[i].widget);
    }
    return out;
}

// Where a mnemonic letter counts: a browser window inside the frame has letters of its
// own (only the window with the focus hears them), besides those of the whole window.
inline QWidget* mnemonicScope(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (p->windowType() == Qt::SubWindow)
            return p;
    }
    return w->window();
}

// Mnemonic letters shown in `top`'s window (buttons, labels, group boxes, tab titles,
// the menu bar) that are taken twice where both are heard, and labels whose letter
// leads nowhere.
inline QStringList mnemonicFaults(QWidget* top)
{
    QStringList out;
    struct Letter
    {
        QString letter;
        QString text;
        QWidget* scope;
    };
    QList<Letter> letters;
    auto take = [&](const QString& text, QWidget* owner) {
        const QKeySequence m = QKeySequence::mnemonic(text);
        if (!m.isEmpty())
            letters.append({m.toString(), text, mnemonicScope(owner)});
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || w->window() != top)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            take(b->text(), b);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (QKeySequence::mnemonic(l->text()).isEmpty())
                continue;
            take(l->text(), l);
            if (!l->buddy())
                out << u"\""_s + l->text() + u"\" has no control to go to"_s;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            take(g->title(), g);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                take(t->tabText(i), t);
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (a->isVisible())
                    take(a->text(), bar);
            }
        }
    }
    // Two letters clash when one scope holds both, or one is the whole window's.
    for (qsizetype i = 0; i < letters.size(); ++i) {
        for (qsizetype j = i + 1; j < letters.size(); ++j) {
            const Letter& a = letters[i];
            const Letter& b = letters[j];
            if (a.letter == b.letter && (a.scope == b.scope || a.scope == top || b.scope == top))
                out << a.letter + u": \""_s + a.text + u"\" and \""_s + b.text + u'"';
        }
    }
    return out;
}

// Within each menu of `owner` (menu bar, pop-ups, submenus) the visible items whose
// mnemonic letters clash, "menu: letter".
inline QStringList menuClashes(const QObject* owner)
{
    QStringList out;
    QList<QMenu*> menus = owner->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        QHash<QString, QString> taken;
        for (QAction* a : menu->actions()) {
            const QKeySequence m = QKeySequence::mnemonic(a->text());
            if (!a->isVisible() || a->isSeparator() || m.isEmpty())
                continue;
            const QString letter = m.toString();
            if (taken.contains(letter))
                out << menu->objectName() + u": \""_s + taken.value(letter) + u"\" and \""_s + a->text() +
                           u'"';
            taken.insert(letter, a->text());
        }
    }
    return out;
}

} // namespace keyboardwalk
