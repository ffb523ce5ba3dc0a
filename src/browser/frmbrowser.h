#pragma once
// A browser child window: toolbar, address bar and one web view, inside the frame.
// Created only by the frame's CreateBrowser.

#include <QMdiSubWindow>
#include <QString>
#include <QTimer>

class FindBar;
class Frame;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class WebView;
struct NewWindowRequest;

class frmBrowser : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit frmBrowser(Frame& frame);
    ~frmBrowser() override;

    void setStartUrl(const QString& v) { m_startUrl = v; }
    QString StartUrl() const { return m_startUrl; }
    void setBrowserNr(qint32 v) { m_browserNr = v; }
    qint32 BrowserNr() const { return m_browserNr; }

    // Creates the web view. Runs once; CreateBrowser calls it before it touches the
    // window's controls.
    void Form_Load();
    // Starts loading StartUrl; only the first call counts.
    void LoadStartUrl();
    bool isLoaded() const { return m_loaded; }
    void Form_Activate();
    // The focus in the address field with all of it selected, so that typing replaces
    // it: Ctrl+L, F6 and the field's own Alt+A, wherever the focus was in the window.
    void SelectAddress();
    // The last status text of this window's page (a hovered link, the loading texts): the
    // frame shows the one of the window in front.
    QString StatusText() const { return m_statusText; }
    void PubResize() { Form_Resize(); }

    QWidget* picAddress() const { return m_picAddress; }
    QToolBar* tbToolBar() const { return m_tbToolBar; }
    QComboBox* cboAddress() const { return m_cboAddress; }
    WebView* brwWebBrowser() const { return m_web; }
    QProgressBar* ProgressBar1() const { return m_progress; }
    // The loading indicator's parts as the user sees them.
    bool progressVisible() const;
    bool separatorVisible() const;
    bool timerActive() const { return m_timTimer.isActive(); }
    // Toolbar button by its key ("Back", "Forward", "Stop", "Refresh", "Home",
    // "Search", "Drive", "Sep").
    QAction* button(const QString& key) const;
    QMenu* driveMenu() const { return m_driveMenu; }

    // Find in page: the bar below the address bar, hidden until asked for. While it is
    // open the web view starts below it; closed, the layout is as without it.
    void ShowFindBar();
    void CloseFindBar();
    FindBar* findBar() const { return m_findBar; }
    bool findBarVisible() const;
    // Zoom in steps from 25 % to 500 %; ZoomReset returns to 100 %.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // Asks for a printer through the platform's print dialog and prints the page.
    void Print();
    bool printing() const { return m_printing; }

    void tbToolBar_ButtonClick(const QString& key);
    void tbToolBar_ButtonMenuClick(QAction* entry);
    void cboAddress_OLEDragDrop(const class QMimeData* data);
    void timTimer_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void ConfigureWebView();
    void fillDriveMenu();
    void StartBusy();
    void showBusyStep(int step);
    void showTitle(const QString& title);
    void GoToAddress();
    void Form_Resize();
    void Form_Unload();
    void dockBars();
    void connectPageServices();
    int placeFindBar(int top, int width);
    void setZoom(qreal factor);
    void onPrintFinished(bool ok);

    void brwWebBrowser_StatusTextChange(const QString& text);
    void brwWebBrowser_TitleChange(const QString& text);
    void brwWebBrowser_BeforeNavigate2(const QString& url, bool* cancel);
    void brwWebBrowser_NewWindow2(NewWindowRequest* request);
    void brwWebBrowser_NavigateComplete2(const QString& url);

    Frame& m_frame;
    QString m_startUrl;
    QString m_statusText;
    qint32 m_browserNr = 0;
    bool m_loaded = false;
    bool m_startLoaded = false;
    bool m_unloaded = false;
    bool m_updatingAddressList = false;
    quint8 m_progressStep = 0;

    QWidget* m_client = nullptr;
    QToolBar* m_tbToolBar = nullptr;
    QToolButton* m_driveButton = nullptr;
    QMenu* m_driveMenu = nullptr;
    QAction* m_selectAddress = nullptr;
    QAction* m_sepAction = nullptr;
    QAction* m_progressAction = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_picAddress = nullptr;
    QLabel* m_lblAddress = nullptr;
    QComboBox* m_cboAddress = nullptr;
    WebView* m_web = nullptr;
    FindBar* m_findBar = nullptr;
    bool m_printing = false;
    QTimer m_timTimer;
};
