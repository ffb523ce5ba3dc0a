#pragma once
// The frame: one main window whose MDI area holds every browser window. It owns the
// list of open browser windows, the history list and the operations through which
// every part of the program opens a browser window.

#include "frame/frame.h"
#include "history/historylist.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <utility>

struct AppGlobals;
class DownloadManager;
class PageDialogs;
class frmBrowser;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QPoint;
class frmAbout;
class QStatusBar;
class SessionKeeper;

class MDIForm1 : public QMainWindow, public Frame
{
    Q_OBJECT
public:
    explicit MDIForm1(AppGlobals& app, QWidget* parent = nullptr);
    ~MDIForm1() override;

    // ---- Frame: what the windows use.
    AppGlobals& app() const override { return m_app; }
    QWidget* widget() override { return this; }
    void LockFrame(bool locked) override;
    void setStatusText(const QString& text) override;
    void VisitUrl(const QString& url) override;
    frmBrowser* CreateBrowser(const QString& startUrl) override;
    void browserUnloaded(frmBrowser* window) override;
    const HistoryList& colHistory() const override { return m_history; }
    void AddToHistory(const QString& url, const QString& title,
                      const QDateTime& now = QDateTime::currentDateTime()) override;
    void setHistoryOpen(bool open) override { m_historyOpen = open; }
    void setArchiveOpen(bool open) override { m_archiveOpen = open; }
    void setStatusVisible(bool visible) override { m_statusVisible = visible; }
    DownloadManager& downloads() override;
    PageDialogs& pageDialogs() override;

    // colBrowser: every open browser window, keyed by its number as decimal text, in
    // the order the windows were opened.
    using BrowserEntry = std::pair<QString, QPointer<frmBrowser>>;
    const QList<BrowserEntry>& colBrowser() const { return m_colBrowser; }
    frmBrowser* browserByKey(const QString& key) const;
    // Open browser windows: +1 in CreateBrowser, -1 as one unloads.
    qint16 BrowserCount() const { return m_browserCount; }
    bool StatusVisible() const { return m_statusVisible; }
    bool HistoryOpen() const { return m_historyOpen; }
    bool ArchiveOpen() const { return m_archiveOpen; }

    // A browser window for `startUrl` (the home address when empty), for start-up and
    // the hand-off receiver.
    void NewBrowser(const QString& startUrl);
    // The caption, and the about item that names the program.
    void setAppTitle(const QString& title);

    // Tile horizontally: each window as wide as the client area, one below the other.
    void tileHorizontally();
    // Tile vertically: each window as tall as the client area, side by side.
    void tileVertically();
    // The arrangement chosen in the window menu, applied again; nothing in tab view.
    void applyArrangement();

    // Tab view: the browser windows as tabs of the window area, each with its caption
    // and icon, movable and closable, the active window's tab selected; off, they are
    // windows of their own again, maximised when the active one was on the way in.
    // The check item "&Registerkarten" follows; tile and cascade leave tab view.
    bool tabbedView() const;
    void setTabbedView(bool on);
    // Ctrl+PgDn / Ctrl+PgUp: the next or the previous window (in tab view the tab to
    // the right or left), round at the ends.
    void activateNeighbour(int step);

    QMdiArea* mdiArea() const { return m_mdiArea; }
    // Keeps AppSession up to date with the open windows and reopens a session's windows.
    SessionKeeper& sessionKeeper() const { return *m_session; }
    frmBrowser* activeBrowser() const;
    QStatusBar* StatusBar1() const { return m_statusBar; }
    QString statusText() const;

    // Frame geometry in twips, as the preferences store it.
    qreal dpi() const;

    // The commands behind the menus, which are built from one table per tree
    // (mdiform1menus.cpp): every item carries its described name as objectName, every
    // context item runs its main-menu twin's handler. The arrangement the user chose is
    // nothing but the check mark on one of mn_Untereinander, mn_Nebeneinander,
    // mn_Kaskadiert (and their context twins).
    void mn_Browser_Click();
    // The last session's windows, when start-up did not bring them back; once a run.
    void mn_LetzteSitzung_Click();
    // Whether "&Letzte Sitzung wiederherstellen" has windows to bring back.
    void setLastSessionKept(bool kept);
    void mn_Einstellungen_Click();
    void mn_IEProp_Click();
    void mn_Exit_Click();
    void mn_Bookmarks_Click();
    void mn_Historie_Click();
    void mn_Toggle_Click();
    void mn_Email_Click();
    void mn_Untereinander_Click();
    void mn_Nebeneinander_Click();
    void mn_Kaskadiert_Click();
    void mn_Registerkarten_Click();
    void mn_adresszeile_Click();
    void mn_toolbar_Click();
    void mn_Aktivschließen_Click();
    void mn_Alleschließen_Click();
    void mn_Tamarex_Click();
    void mn_Velkona_Click();

    // Before "E&xtras" opens: "&Historie" needs at least two entries to show.
    void mn_Anzeige_Click();
    // Before "&Fenster" opens: UpdateWindowMenu, then the window list.
    void mn_Fenster_Click();
    // Before "&Fenster", the context menu or its "Fenster" submenu opens: enables the
    // per-window commands and sets their check marks when a browser window is open;
    // otherwise disables them and forgets the chosen arrangement.
    void UpdateWindowMenu();
    // True while at least one browser window is open (tool windows do not count).
    bool browserWindowsPresent() const;
    // The numbered window list at the end of "&Fenster", one entry per browser window.
    QList<QAction*> windowListActions() const { return m_windowList; }

    // Pops up the context menu at a global position (the right button on the empty
    // MDI area does this).
    void popupContextMenu(const QPoint& globalPos);

    // A drop on the frame: its address (its text, or its first link) opens a window,
    // then its first file does.
    void Form_OLEDragDrop(const QMimeData* data);

    void Form_Load();
    void Form_Activate();
    // The end the system asks for (a logout, a shutdown): preferences and session are
    // stored as when the frame closes, and the archive's changes as a Yes to its closing
    // question stores them, without asking anything; failures go to stderr.
    void endBySystem();
    // The session manager's logout, before it ends the program. With `mayAsk` the
    // questions of a normal close (the archive's with "Abbrechen" beside Yes and No);
    // without, the archive's changes are saved unasked. Then the preferences and the
    // session are stored, the session still running. False when the user cancels or the
    // archive's save fails (told in a box, or on stderr when nobody may be asked): the
    // logout must not go on.
    bool prepareForLogout(bool mayAsk);
    // The display went away under the program: the archive's changes and the
    // preferences are stored, the session stays marked running, so the next start
    // offers its windows back. Nothing is asked; failures go to stderr.
    void keepForNextStart();

    // Everyday browsing commands of the active browser window, at the ends of "&Datei"
    // (print) and "E&xtras" (find, zoom).
    void mn_Drucken_Click();
    void mn_Suchen_Click();
    void mn_Vergroessern_Click();
    void mn_Verkleinern_Click();
    void mn_Originalgroesse_Click();

Q_SIGNALS:
    void tabbedViewChanged(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // A menu item, or a submenu's own action, by its objectName; its context twin.
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QAction* twinOf(QAction* main) const { return m_twins.value(main); }
    void setCheckedWithTwin(QAction* main, bool checked);
    void rebuildWindowList();
    void updateWindowCommandsEnabled();
    // While the active window is maximised it covers every other one: those draw
    // nothing (each paint would compose the whole frame with all its web views) until
    // they are uncovered.
    void updateCoveredWindows();
    void updateCoveredPages();
    void setArrangement(const QString& main);
    void setStatusChecks(bool on);
    void buildStatusBar();
    void updateClock();
    void Form_Unload();
    void storePreferences();
    // False when downloads run and the user does not want them cancelled.
    bool confirmCloseDownloads();
    frmBrowser* commandTarget() const;

    AppGlobals& m_app;
    DownloadManager* m_downloads = nullptr;
    PageDialogs* m_pageDialogs = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QLabel* m_textPanel = nullptr;
    QTimer m_clock;
    bool m_pagesPending = false;
    QList<BrowserEntry> m_colBrowser;
    HistoryList m_history;
    qint32 m_browserSeq = 0;
    qint16 m_browserCount = 0;
    bool m_statusVisible = true;
    bool m_historyOpen = false;
    bool m_archiveOpen = false;
    bool m_unloaded = false;
    // In tab view the frame is called by its own caption and the current tab's, as over
    // a maximised window.
    void updateTabCaption();

    // Whether the active window was maximised when tab view began.
    bool m_maximizedBeforeTabs = false;
    // The frame's own caption while tab view adds the current tab's to it.
    QString m_ownCaption;
    // The tab beside the active one as it closes: the one that takes its place.
    QPointer<QMdiSubWindow> m_closingNeighbour;
    QHash<QString, QAction*> m_items;  // every menu item and submenu action by name
    QHash<QAction*, QAction*> m_twins; // main-menu item -> its context twin
    QList<QAction*> m_needWindow;      // enabled only while a browser window is open, twins included
    QMenu* m_contextMenu = nullptr;
    QList<QAction*> m_windowList;
    QAction* m_windowListSeparator = nullptr;
    QPointer<frmAbout> m_about;
    SessionKeeper* m_session = nullptr;
};
