#pragma once
// The frame's side of the session: tells AppSession which browser windows are open
// (address, state, geometry, order, the active one) and whether they show as tabs
// whenever that changes, and reopens the windows of a session at start-up.

#include "core/fileresult.h"
#include "settings/sessionstore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class MDIForm1;
class QEvent;
class frmBrowser;

class SessionKeeper : public QObject
{
public:
    explicit SessionKeeper(MDIForm1& frame);

    // A window the frame has just created and shown.
    void watch(frmBrowser* window);
    // The session learns the windows as they are once the events at hand are done (a
    // window left, moved, ...).
    void update();
    // While the frame closes all its windows at exit, the session keeps them.
    void hold(bool on);

    // The windows as the session stores them, and the index of the current one.
    QList<SessionWindow> windows(int* active) const;

    // Opens `windows` in order with their geometry and state, each with its back and
    // forward list; then `active` is the current window. A geometry is held to the
    // screen: no window larger than it, none out of reach.
    void restore(const QList<SessionWindow>& windows, int active);

    // The last session's windows when start-up did not bring them back: they stay at
    // hand for this run ("Letzte Sitzung wiederherstellen"), once.
    void keepLastSession(const QList<SessionWindow>& windows, int active);
    bool hasLastSession() const { return !m_lastWindows.isEmpty(); }
    void restoreLastSession();

    // Starts writing the session: failures from now on reach the user.
    FileResult begin();
    // Writes the windows as they are now; the session stays running. A failure the user
    // has not heard of yet is shown.
    void flush();
    // Writes the end of the session; a failure the user has not heard of yet is shown.
    void end();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(FileResult (SessionStore::*step)());
    void noteNormalGeometry(frmBrowser* window, bool placed = false);
    // Pixels within the frame's window area, held to the screen's room.
    QRect onScreen(const QRect& px) const;
    // Tells the session the windows as they are now.
    void takeWindows();

    MDIForm1& m_frame;
    // Pixels, each window's geometry while it was last neither minimised nor maximised
    // (none yet: an empty rectangle in the session).
    QHash<const QObject*, QRect> m_normal;
    bool m_held = false;
    bool m_updatePending = false;
    bool m_failureConnected = false;
    QList<SessionWindow> m_lastWindows;
    int m_lastActive = -1;
};
