#pragma once
// A small frame for window tests: a main window with an MDI area for browser windows,
// doing what the Frame interface promises and recording what the windows asked of it.
// It has none of the program's menus, status bar, arrangement or hand-off.

#include "frame/frame.h"
#include "history/historylist.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

struct AppGlobals;
class QMdiArea;

class TestFrame : public QMainWindow, public Frame
{
public:
    explicit TestFrame(AppGlobals& app);
    ~TestFrame() override;

    AppGlobals& app() const override { return m_app; }
    QWidget* widget() override { return this; }
    void LockFrame(bool on) override { locked = on; }
    void setStatusText(const QString& text) override { statusText = text; }
    void VisitUrl(const QString& url) override;
    frmBrowser* CreateBrowser(const QString& startUrl) override;
    void browserUnloaded(frmBrowser* window) override;
    const HistoryList& colHistory() const override { return m_history; }
    void AddToHistory(const QString& url, const QString& title,
                      const QDateTime& now = QDateTime::currentDateTime()) override;
    void setHistoryOpen(bool open) override { historyOpen = open; }
    void setArchiveOpen(bool open) override { archiveOpen = open; }
    void setStatusVisible(bool visible) override { statusVisible = visible; }
    DownloadManager& downloads() override;
    PageDialogs& pageDialogs() override;

    QMdiArea* mdiArea() const { return m_area; }

    // What the windows asked for.
    bool locked = false;
    QString statusText;
    QStringList opened;                   // what VisitUrl opened (an empty address opens nothing), in order
    QList<QPointer<frmBrowser>> browsers; // created and not yet unloaded, in order
    bool historyOpen = false;
    bool archiveOpen = false;
    bool statusVisible = true;

private:
    AppGlobals& m_app;
    QMdiArea* m_area = nullptr;
    HistoryList m_history;
    DownloadManager* m_downloads = nullptr;
    PageDialogs* m_pageDialogs = nullptr;
    qint32 m_browserSeq = 0;
};
