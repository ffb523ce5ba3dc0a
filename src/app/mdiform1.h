#pragma once
// The frame: one main window whose MDI area holds every browser window. It owns the
// list of open browser windows, the history list and the operations through which
// every part of the program opens a browser window.

#include "history/historylist.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <utility>

struct AppGlobals;
class frmBrowser;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;

class MDIForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDIForm1(AppGlobals& app, QWidget* parent = nullptr);
    ~MDIForm1() override;

    AppGlobals& app() const { return m_app; }

    // colBrowser: every open browser window, keyed by its number as decimal text, in
    // the order the windows were opened.
    using BrowserEntry = std::pair<QString, QPointer<frmBrowser>>;
    const QList<BrowserEntry>& colBrowser() const { return m_colBrowser; }
    frmBrowser* browserByKey(const QString& key) const;

    qint16 BrowserCount = 0;
    QString NextUrl;
    bool StatusVisible = true;
    bool HistoryOpen = false;
    bool ArchiveOpen = false;

    const HistoryList& colHistory() const { return m_history; }
    void AddToHistory(const QString& url, const QString& title, const QDateTime& now = QDateTime::currentDateTime());

    void VisitUrl(const QString& url);
    void NewBrowser();
    frmBrowser* CreateBrowser();
    void LockFrame(bool locked);

    // Tile horizontally: each window as wide as the client area, one below the other.
    void tileHorizontally();
    // Tile vertically: each window as tall as the client area, side by side.
    void tileVertically();
    // The arrangement chosen in the window menu, applied again.
    void applyArrangement();

    QMdiArea* mdiArea() const { return m_mdiArea; }
    frmBrowser* activeBrowser() const;
    QStatusBar* StatusBar1() const { return m_statusBar; }
    void setStatusText(const QString& text);
    QString statusText() const;

    // Frame geometry in twips, as the preferences store it.
    qreal dpi() const;

    QAction* mn_Browser = nullptr;
    QAction* mn_Exit = nullptr;
    QAction* mn_Untereinander = nullptr;
    QAction* mn_Nebeneinander = nullptr;
    QAction* mn_Kaskadiert = nullptr;
    QMenu* mn_Datei = nullptr;

    void mn_Browser_Click();
    void mn_Exit_Click();

    void Form_Load();
    void Form_Activate();

    // Called by a browser window when it unloads.
    void browserUnloaded(frmBrowser* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void updateClock();
    void Form_Unload();

    AppGlobals& m_app;
    QMdiArea* m_mdiArea = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QLabel* m_textPanel = nullptr;
    QTimer m_clock;
    QList<BrowserEntry> m_colBrowser;
    HistoryList m_history;
    qint32 m_browserSeq = 0;
    bool m_unloaded = false;
};
