#pragma once
// Input as the window system delivers it: keys and drags go to the shown top-level
// window's QWindow, so that Qt's focus routing, shortcut map, popup menus and drop
// target search all take part, as they do for a person at the keyboard and mouse.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace windowinput {

inline QWindow* windowOf(QWidget* w)
{
    return w->window()->windowHandle();
}

// A key pressed and released while `w`'s window has the keyboard.
inline void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(windowOf(w), k, mods);
}

// A sequence of plain keys (a menu path after its Alt key, say).
inline void keys(QWidget* w, std::initializer_list<Qt::Key> ks)
{
    for (Qt::Key k : ks)
        QTest::keyClick(windowOf(w), k);
}

// Plain ASCII text typed key by key into the window (its focus widget gets it).
inline void typeText(QWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Keys typed one after the other, e.g. QKeySequence(u"Alt+X, B"_s) for a menu path.
inline void type(QWidget* w, const QKeySequence& seq)
{
    for (int i = 0; i < seq.count(); ++i)
        QTest::keyClick(windowOf(w), seq[i].key(), seq[i].keyboardModifiers());
}

// Tab through the window until `control` has the focus, as a person would; false
// when it is never reached.
inline bool tabTo(QWidget* control, int maxSteps = 40)
{
    for (int i = 0; i < maxSteps; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f && (f == control || f->focusProxy() == control || control->focusProxy() == f))
            return true;
        QTest::keyClick(windowOf(control), Qt::Key_Tab);
    }
    return false;
}

// What the person dragging sees over a point: whether the target takes the drop, and
// with which action (the cursor: copy, move, link, or "no").
struct DropFeedback
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// One drag over `at` (in `target`'s coordinates) and the release there, in the order
// the window system's drag manager sends them to the window: enter, move, then drop
// if the target accepted the move (offering only the action it chose), else leave.
// Returns the feedback the move got. Shift held proposes a move, as on the desktop.
inline DropFeedback dragAndDrop(QWidget* target, const QPoint& at, const QMimeData* data,
                                Qt::KeyboardModifiers mods = Qt::NoModifier,
                                Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QWindow* window = windowOf(target);
    const QPoint p = target->mapTo(target->window(), at);
    QDragEnterEvent enter(p, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(window, &enter);
    Qt::DropAction last = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    QDragMoveEvent move(p, offered, data, Qt::LeftButton, mods);
    if (last != Qt::IgnoreAction && (offered & last)) {
        move.setDropAction(last);
        move.accept();
    }
    QApplication::sendEvent(window, &move);
    DropFeedback feedback;
    feedback.accepted = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    feedback.action = feedback.accepted ? move.dropAction() : Qt::IgnoreAction;
    if (feedback.accepted) {
        QDropEvent drop(QPointF(p), feedback.action, data, Qt::LeftButton, mods);
        QApplication::sendEvent(window, &drop);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
    }
    return feedback;
}

} // namespace windowinput
