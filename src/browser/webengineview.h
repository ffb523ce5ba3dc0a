#pragma once
// Qt WebEngine behind WebView. The page decides (new windows, navigation requests)
// and reports through signals; this view turns them into WebView's events and never
// knows which window holds it.

#include "browser/webview.h"

#include <QPointer>

struct CredentialsRequest;
class QAuthenticator;
class QWebEngineCertificateError;
class QWebEngineDownloadRequest;
class QWebEngineFullScreenRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QTranslator;
class QWebEngineView;

class WebEngineView : public WebView
{
    Q_OBJECT
public:
    explicit WebEngineView(QWidget* parent = nullptr);
    ~WebEngineView() override;

    // Call once before the application object exists: the engine's sandbox stays on
    // except for a process running as root, where Chromium cannot start with it.
    // Before the application object: the engine's own pages (error pages, viewers)
    // in German, whatever the user's locale is.
    static void prepareProcess();
    // The engine's German texts (its context menu entries) into `translator`.
    static bool loadGermanTexts(QTranslator& translator);
    // What every request asks for; the program is German, the rest of the web English.
    static const QString AcceptLanguage;
    // The program's own profile: cookies and cache in the user's data folder.
    static QWebEngineProfile* profile();
    // Starts the engine's processes and the first page's renderer at once, so that
    // they come up while the program builds its windows; the next web view made takes
    // that page. For a process that is about to show a web page.
    static void warmUp();

    void Navigate(const QString& url) override;
    void GoBack() override;
    void GoForward() override;
    void Refresh() override;
    void Stop() override;
    bool Busy() const override { return m_busy; }
    QString LocationName() const override;
    QString LocationURL() const override;
    bool HasDocument() const override { return m_hasDocument; }
    QString DocumentTitle() const override { return m_documentTitle; }
    void setRegisterAsDropTarget(bool v) override;
    void FindText(const QString& text, bool backward) override;
    qreal ZoomFactor() const override;
    void setZoomFactor(qreal factor) override;
    void Print(std::shared_ptr<QPrinter> printer) override;
    QByteArray saveHistory() const override;
    bool restoreHistory(const QByteArray& saved) override;

    // True while a page element fills the screen (Esc returns).
    bool isFullScreen() const { return m_fullScreen != nullptr; }
    QWidget* fullScreenWindow() const { return m_fullScreen; }

    QWebEnginePage* page() const { return m_page; }
    QWebEngineView* engineView() const { return m_view; }

    // Asked by the page when a script or link wants a new window: the page that is to
    // show it, or nullptr to refuse.
    QWebEnginePage* requestNewWindow();
    void beforeNavigate(const QUrl& url);
    // An address of the engine's own, not loaded: NavigationRefused.
    void refuse(const QUrl& url);

    // German text for a certificate error, for the message that names the host.
    static QString certificateText(int type);
    static QString permissionText(int feature);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameRenderWidget(QObject* child);
    void answerLogin(const CredentialsRequest& request, QAuthenticator* auth);
    static void onDownloadRequested(QWebEngineDownloadRequest* request);
    void onCertificateError(const QWebEngineCertificateError& error);
    void onFullScreenRequested(QWebEngineFullScreenRequest request);
    void leaveFullScreen();
    static QString loadingText(const QUrl& url);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onTitleChanged();
    bool takeKnownTitle();
    void queryTitle();
    void setDocumentTitle(const QString& title);
    void completeNavigation();

    // The engine keeps at most this many characters of a title.
    static constexpr qsizetype kEngineTitleLimit = 4096;

    QWebEngineView* m_view = nullptr;
    // The page stays ours while a full-screen window shows it.
    QWebEnginePage* m_page = nullptr;
    QPointer<QWidget> m_fullScreen;
    std::shared_ptr<QPrinter> m_printer;
    bool m_busy = false;
    bool m_destroying = false;
    bool m_hasDocument = false;
    QString m_documentTitle;
    int m_loadGeneration = 0;
    int m_titleQuery = 0;           // the latest title query; older answers are stale
    bool m_completePending = false; // loaded; NavigateComplete2 waits for the title
    QString m_completeUrl;
};
