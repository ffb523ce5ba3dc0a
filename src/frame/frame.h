#pragma once
// What a window may ask of the frame it lives in: the few operations the archive,
// history, settings and browser windows use, and nothing else of the frame. MDIForm1
// is the program's frame; the window tests give the windows a small test frame.

#include <QDateTime>
#include <QMessageBox>
#include <QString>

struct AppGlobals;
class DownloadManager;
class HistoryList;
class PageDialogs;
class QWidget;
class frmBrowser;

class Frame
{
public:
    virtual ~Frame() = default;

    // The program's globals, which the frame hands on to every window.
    virtual AppGlobals& app() const = 0;
    // The frame's own window: owner of the tool windows and dialogs, and the place
    // they are positioned from.
    virtual QWidget* widget() = 0;

    // While locked (a modal dialog is up) the frame takes no drops and no hand-offs.
    // Not counted: one false unlocks. Dialogs and boxes lock through FrameLock.
    virtual void LockFrame(bool locked) = 0;
    virtual void setStatusText(const QString& text) = 0;

    // Opens `url` in a new browser window; an empty one opens nothing.
    virtual void VisitUrl(const QString& url) = 0;
    // Creates, shows, numbers and registers a browser window that starts loading
    // `startUrl`, or the home address when it is empty.
    virtual frmBrowser* CreateBrowser(const QString& startUrl) = 0;
    // A browser window that unloads leaves the frame's bookkeeping.
    virtual void browserUnloaded(frmBrowser* window) = 0;

    virtual const HistoryList& colHistory() const = 0;
    virtual void AddToHistory(const QString& url, const QString& title,
                              const QDateTime& now = QDateTime::currentDateTime()) = 0;

    // What the tool windows and the settings dialog tell the frame.
    virtual void setHistoryOpen(bool open) = 0;
    virtual void setArchiveOpen(bool open) = 0;
    virtual void setStatusVisible(bool visible) = 0;

    // The one download manager and page-dialog service of all browser windows.
    virtual DownloadManager& downloads() = 0;
    virtual PageDialogs& pageDialogs() = 0;

    // The one way a window tells the user something: a message box "Meldung" through
    // the platform layer, the frame locked for as long as it is shown.
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    // The same with a details area for what the text cannot hold.
    QMessageBox::StandardButton detailedMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                                const QString& details,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    // While the system ends the program nobody is there to answer a box: from then on a
    // message is one line on stderr and a question takes its default answer.
    void setUnattended(bool on = true) { m_unattended = on; }
    bool unattended() const { return m_unattended; }

private:
    friend class FrameLock;
    int m_lockDepth = 0;
    bool m_unattended = false;
};

// The frame locked for the lifetime of this object, around a modal dialog, a message
// box or a file dialog. Locks nest: the frame unlocks when the outermost one ends, so
// a box shown from within a locked dialog leaves the frame locked.
class FrameLock
{
public:
    explicit FrameLock(Frame& frame);
    ~FrameLock();
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

private:
    Frame& m_frame;
};
