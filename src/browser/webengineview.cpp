#include "browser/webengineview.h"

#include "browser/addresstext.h"
#include "browser/downloadmanager.h"
#include "browser/pagedialogs.h"
#include "core/textutil.h"

#include <QAction>
#include <QAuthenticator>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

class WebEnginePage : public QWebEnginePage
{
public:
    WebEnginePage(QWebEngineProfile* profile, WebEngineView* owner)
        : QWebEnginePage(profile, owner), m_owner(owner)
    {
    }

    // A page made before its view is handed to it.
    void setOwner(WebEngineView* owner)
    {
        setParent(owner);
        m_owner = owner;
    }

    // While one of the page's questions is open, the page is inside its own call from
    // the engine: the view that goes meanwhile leaves it to be deleted afterwards.
    class Asking
    {
    public:
        explicit Asking(QWebEnginePage* page) : m_page(static_cast<WebEnginePage*>(page))
        {
            ++m_page->m_asking;
        }
        ~Asking()
        {
            if (m_page)
                --m_page->m_asking;
        }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        QPointer<WebEnginePage> m_page;
    };
    bool asking() const { return m_asking > 0; }

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        return m_owner ? m_owner->requestNewWindow() : nullptr;
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && addresstext::isEngineInternal(url)) {
            // Also when a page, a script or a new window asks for one.
            if (m_owner)
                m_owner->refuse(url);
            return false;
        }
        if (isMainFrame && m_owner) {
            // A page the user goes to starts with a clean slate of dialogs.
            if (type == NavigationTypeLinkClicked || type == NavigationTypeTyped ||
                type == NavigationTypeBackForward)
                m_dialogState = {};
            m_owner->beforeNavigate(url);
        }
        return true;
    }

    // Without the program's dialogs a page's own dialogs are refused, never shown by
    // the engine behind the frame's back.
    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        const Asking asking(this);
        if (PageDialogs* d = dialogs())
            d->alert(m_owner, m_dialogState, origin.host(), msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        const Asking asking(this);
        PageDialogs* d = dialogs();
        return d && d->confirm(m_owner, m_dialogState, origin.host(), msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override
    {
        const Asking asking(this);
        PageDialogs* d = dialogs();
        return d && d->prompt(m_owner, m_dialogState, origin.host(), msg, defaultValue, result);
    }

private:
    PageDialogs* dialogs() const { return m_owner ? m_owner->pageDialogs() : nullptr; }

    QPointer<WebEngineView> m_owner;
    PageDialogs::PageState m_dialogState;
    int m_asking = 0;
};

// A download of the engine, as the download manager sees it.
class EngineDownload : public DownloadItem
{
public:
    explicit EngineDownload(QWebEngineDownloadRequest* request) : m_request(request)
    {
        connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
                [this] { Q_EMIT progress(); });
        connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [this] { Q_EMIT progress(); });
        connect(request, &QWebEngineDownloadRequest::stateChanged, this, &EngineDownload::checkFinished);
        connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &EngineDownload::checkFinished);
    }

    QString suggestedFileName() const override
    {
        return m_request ? m_request->suggestedFileName() : QString();
    }
    QUrl url() const override { return m_request ? m_request->url() : QUrl(); }
    void accept(const QString& filePath) override
    {
        if (!m_request)
            return;
        const QFileInfo info(filePath);
        m_request->setDownloadDirectory(info.absolutePath());
        m_request->setDownloadFileName(info.fileName());
        m_request->accept();
    }
    void cancel() override
    {
        if (m_request && !m_request->isFinished())
            m_request->cancel();
    }
    qint64 receivedBytes() const override { return m_request ? m_request->receivedBytes() : 0; }
    qint64 totalBytes() const override { return m_request ? m_request->totalBytes() : -1; }
    State state() const override
    {
        if (!m_request)
            return State::Cancelled;
        switch (m_request->state()) {
        case QWebEngineDownloadRequest::DownloadRequested:
            return State::Requested;
        case QWebEngineDownloadRequest::DownloadInProgress:
            return State::InProgress;
        case QWebEngineDownloadRequest::DownloadCompleted:
            return State::Completed;
        case QWebEngineDownloadRequest::DownloadCancelled:
            return State::Cancelled;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            return State::Interrupted;
        }
        return State::Interrupted;
    }
    QString failureReason() const override
    {
        if (!m_request)
            return QString();
        using R = QWebEngineDownloadRequest;
        switch (m_request->interruptReason()) {
        case R::FileAccessDenied:
            return u"Die Datei kann nicht geschrieben werden: Zugriff verweigert."_s;
        case R::FileNoSpace:
            return u"Auf dem Datenträger ist nicht genug Platz."_s;
        case R::FileNameTooLong:
            return u"Der Dateiname ist zu lang."_s;
        case R::FileTooLarge:
            return u"Die Datei ist für den Datenträger zu groß."_s;
        case R::FileFailed:
        case R::FileTransientError:
        case R::FileBlocked:
        case R::FileSecurityCheckFailed:
        case R::FileTooShort:
        case R::FileHashMismatch:
            return u"Die Datei konnte nicht geschrieben werden."_s;
        case R::NetworkFailed:
        case R::NetworkTimeout:
        case R::NetworkDisconnected:
        case R::NetworkServerDown:
        case R::NetworkInvalidRequest:
            return u"Die Verbindung zum Server ist unterbrochen."_s;
        case R::ServerFailed:
        case R::ServerBadContent:
        case R::ServerUnauthorized:
        case R::ServerCertProblem:
        case R::ServerForbidden:
        case R::ServerUnreachable:
            return u"Der Server hat die Datei nicht geliefert."_s;
        default:
            return u"Der Download wurde unterbrochen."_s;
        }
    }

private:
    void checkFinished()
    {
        if (m_sent || !m_request)
            return;
        const State st = state();
        if (st == State::Completed || st == State::Cancelled || st == State::Interrupted) {
            m_sent = true;
            Q_EMIT progress();
            Q_EMIT finished();
        }
    }

    QPointer<QWebEngineDownloadRequest> m_request;
    bool m_sent = false;
};

// The page of a full-screen request, shown alone on the screen; Esc ends it. The window
// is called by the page's title, and the page is read as "Webseite", as in its window.
class FullScreenWindow : public QWidget
{
public:
    explicit FullScreenWindow(QWebEnginePage* page)
    {
        setObjectName(u"frmVollbild"_s);
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_view = new QWebEngineView(this);
        m_view->setObjectName(u"engine"_s);
        m_view->setAccessibleName(u"Webseite"_s);
        m_view->installEventFilter(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_view->setPage(page);
        setFocusProxy(m_view);
        for (QWidget* child : m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            nameChild(child);
        // A "[*]" of the page's is text, not the window's mark for changes.
        setWindowTitle(textutil::literalCaption(textutil::neutralTitle(page->title())));
        connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
            setWindowTitle(textutil::literalCaption(textutil::neutralTitle(title)));
        });
        auto* leave = new QAction(this);
        leave->setObjectName(u"VollbildEnde"_s);
        leave->setShortcut(QKeySequence(Qt::Key_Escape));
        leave->setShortcutContext(Qt::WindowShortcut);
        connect(leave, &QAction::triggered, this,
                [page] { page->triggerAction(QWebEnginePage::ExitFullScreen); });
        addAction(leave);
    }
    QWebEngineView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::ChildPolished)
            nameChild(static_cast<QChildEvent*>(event)->child());
        return QWidget::eventFilter(watched, event);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Closing the window (window manager, Alt+F4) ends full screen like Esc.
        if (QWebEnginePage* p = m_view->page())
            p->triggerAction(QWebEnginePage::ExitFullScreen);
        QWidget::closeEvent(e);
    }

private:
    void nameChild(QObject* child)
    {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->accessibleName().isEmpty())
            w->setAccessibleName(m_view->accessibleName());
    }

    QWebEngineView* m_view;
};

// Made by warmUp for the first web view; nobody else's until that takes it.
QPointer<WebEnginePage> g_firstPage;

} // namespace

const QString WebEngineView::AcceptLanguage = u"de-DE,de;q=0.9,en;q=0.8"_s;

bool WebEngineView::loadGermanTexts(QTranslator& translator)
{
    return translator.load(QLocale(QLocale::German, QLocale::Germany), u"qtwebengine"_s, u"_"_s,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void WebEngineView::prepareProcess()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine takes its language from the process's locale unless told; the program
    // is German under any LANG, so its pages are too.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--lang="))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--lang=de");
    // The engine lists its start parameters on stderr at every start; a user who
    // starts the program from a terminal should only see real problems there.
    QLoggingCategory::setFilterRules(u"qt.webenginecontext.info=false"_s);
}

QWebEngineProfile* WebEngineView::profile()
{
    static QPointer<QWebEngineProfile> p;
    if (!p) {
        // A named profile keeps its cookies and storage in the user's data folder and
        // its cache in the user's cache folder (QtWebEngine/Tamarex in each).
        p = new QWebEngineProfile(u"Tamarex"_s, QCoreApplication::instance());
        p->setHttpAcceptLanguage(AcceptLanguage);
        QObject::connect(p, &QWebEngineProfile::downloadRequested, p, &WebEngineView::onDownloadRequested);
    }
    return p;
}

void WebEngineView::warmUp()
{
    if (g_firstPage)
        return;
    g_firstPage = new WebEnginePage(profile(), nullptr);
    // Asking a page anything makes its renderer, which its first navigation then uses.
    (void)g_firstPage->history()->count();
    // Never taken (no window opened after all): it goes before the profile does.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, profile(),
                     [] { delete g_firstPage.data(); });
}

WebEngineView::WebEngineView(QWidget* parent) : WebView(parent)
{
    m_view = new QWebEngineView(this);
    m_view->setObjectName(u"engine"_s);
    WebEnginePage* page = g_firstPage.data();
    g_firstPage = nullptr;
    if (page)
        page->setOwner(this);
    else
        page = new WebEnginePage(profile(), this);
    m_page = page;
    m_view->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    // The engine draws the page into a widget of its own, the one that has the focus
    // while the user is in the page; it gets this view's name.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        nameRenderWidget(child);

    connect(page, &QWebEnginePage::loadStarted, this, &WebEngineView::onLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEngineView::onLoadFinished);
    connect(page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { Q_EMIT StatusTextChange(url); });
    connect(page, &QWebEnginePage::titleChanged, this, &WebEngineView::onTitleChanged);

    connect(page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult& r) {
        Q_EMIT FindTextFinished(r.activeMatch(), r.numberOfMatches());
    });
    connect(m_view, &QWebEngineView::printRequested, this, [this] { Q_EMIT PrintRequested(); });
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        m_printer.reset();
        Q_EMIT PrintFinished(ok);
    });
    connect(page, &QWebEnginePage::certificateError, this, &WebEngineView::onCertificateError);
    connect(page, &QWebEnginePage::fullScreenRequested, this, &WebEngineView::onFullScreenRequested);
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

    // The engine waits for the answer: the dialog runs inside the signal.
    connect(page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* auth) {
                answerLogin(CredentialsRequest{url.host(), auth->realm(), false}, auth);
            });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString& proxyHost) {
                answerLogin(CredentialsRequest{proxyHost, auth->realm(), true}, auth);
            });

    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                // Asked after the signal returns, so the page keeps running meanwhile.
                QMetaObject::invokeMethod(
                    this,
                    [this, origin, feature] {
                        const QPointer<QWebEnginePage> page = m_page;
                        const WebEnginePage::Asking asking(page);
                        PageDialogs* d = pageDialogs();
                        // The window may be closed while the question is open.
                        const bool granted = d && d->permission(this, origin.toDisplayString(), int(feature),
                                                                permissionText(feature));
                        if (page)
                            page->setFeaturePermission(origin, feature,
                                                       granted ? QWebEnginePage::PermissionGrantedByUser
                                                               : QWebEnginePage::PermissionDeniedByUser);
                    },
                    Qt::QueuedConnection);
            });
}

// The engine waits for the answer: the dialog runs inside its signal. The password
// only passes through to the engine and is wiped here.
void WebEngineView::answerLogin(const CredentialsRequest& request, QAuthenticator* auth)
{
    const WebEnginePage::Asking asking(m_page);
    QString user = auth->user();
    QString password;
    // Nothing of this view is used after the dialog: the window may be closed meanwhile.
    PageDialogs* d = pageDialogs();
    if (d && d->authenticate(this, request, &user, &password)) {
        auth->setUser(user);
        auth->setPassword(password);
    } else {
        *auth = QAuthenticator(); // refused: the engine shows the server's answer
    }
    password.fill(u'\0');
}

bool WebEngineView::eventFilter(QObject* watched, QEvent* event)
{
    // Polished: the widget is whole by then (when it is added, it is still being made).
    if (watched == m_view && event->type() == QEvent::ChildPolished)
        nameRenderWidget(static_cast<QChildEvent*>(event)->child());
    return WebView::eventFilter(watched, event);
}

void WebEngineView::nameRenderWidget(QObject* child)
{
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || !w->accessibleName().isEmpty())
        return;
    w->setAccessibleName(accessibleName().isEmpty() ? u"Webseite"_s : accessibleName());
}

WebEngineView::~WebEngineView()
{
    // The page answers pending title queries while it is destroyed; by then the window
    // that listens is half gone and must hear nothing more.
    m_destroying = true;
    // The page goes before the views and the profile.
    if (m_fullScreen) {
        m_view->setPage(m_page);
        delete m_fullScreen.data();
    }
    if (m_page) {
        m_view->setPage(nullptr);
        auto* page = static_cast<WebEnginePage*>(m_page);
        m_page = nullptr;
        if (page->asking()) {
            // Still inside one of its questions: deleted once that call has returned.
            page->setOwner(nullptr);
            page->deleteLater();
        } else {
            delete page;
        }
    }
}

void WebEngineView::onDownloadRequested(QWebEngineDownloadRequest* request)
{
    QWebEnginePage* page = request->page();
    auto* owner = page ? qobject_cast<WebEngineView*>(page->parent()) : nullptr;
    if (!owner) {
        request->cancel();
        return;
    }
    auto* item = new EngineDownload(request);
    Q_EMIT owner->FileDownload(item);
    if (!item->parent()) {
        // Nobody took it over.
        request->cancel();
        delete item;
    }
}

QString WebEngineView::certificateText(int type)
{
    using E = QWebEngineCertificateError;
    switch (type) {
    case E::CertificateCommonNameInvalid:
        return u"Das Zertifikat gilt für einen anderen Namen als diese Adresse."_s;
    case E::CertificateDateInvalid:
        return u"Das Zertifikat ist abgelaufen oder noch nicht gültig."_s;
    case E::CertificateAuthorityInvalid:
        return u"Das Zertifikat stammt von keiner vertrauenswürdigen Stelle (zum Beispiel ein selbst signiertes Zertifikat)."_s;
    case E::CertificateRevoked:
        return u"Das Zertifikat wurde widerrufen."_s;
    case E::CertificateWeakSignatureAlgorithm:
    case E::CertificateWeakKey:
        return u"Das Zertifikat verwendet ein zu schwaches Verfahren."_s;
    case E::CertificateNoRevocationMechanism:
    case E::CertificateUnableToCheckRevocation:
        return u"Ob das Zertifikat widerrufen wurde, lässt sich nicht prüfen."_s;
    case E::CertificateValidityTooLong:
        return u"Das Zertifikat ist zu lange gültig, um vertrauenswürdig zu sein."_s;
    case E::SslObsoleteVersion:
        return u"Der Server verwendet eine veraltete, unsichere Verschlüsselung."_s;
    default:
        return u"Das Zertifikat des Servers ist ungültig."_s;
    }
}

QString WebEngineView::permissionText(int feature)
{
    switch (QWebEnginePage::Feature(feature)) {
    case QWebEnginePage::Notifications:
        return u"Ihnen Benachrichtigungen anzeigen"_s;
    case QWebEnginePage::Geolocation:
        return u"Ihren Standort verwenden"_s;
    case QWebEnginePage::MediaAudioCapture:
        return u"Ihr Mikrofon verwenden"_s;
    case QWebEnginePage::MediaVideoCapture:
        return u"Ihre Kamera verwenden"_s;
    case QWebEnginePage::MediaAudioVideoCapture:
        return u"Ihre Kamera und Ihr Mikrofon verwenden"_s;
    case QWebEnginePage::MouseLock:
        return u"den Mauszeiger festhalten"_s;
    case QWebEnginePage::DesktopVideoCapture:
        return u"Ihren Bildschirm aufzeichnen"_s;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return u"Ihren Bildschirm mit Ton aufzeichnen"_s;
    }
    return u"eine Berechtigung erhalten"_s;
}

void WebEngineView::onCertificateError(const QWebEngineCertificateError& error)
{
    // Decided after the signal returns; until then the page does not load.
    QWebEngineCertificateError e(error);
    e.defer();
    QMetaObject::invokeMethod(
        this,
        [this, e]() mutable {
            const WebEnginePage::Asking asking(m_page);
            PageDialogs* d = pageDialogs();
            const bool goOn =
                d && d->certificateError(this, e.url().host(), certificateText(e.type()), e.isOverridable());
            if (goOn && e.isOverridable())
                e.acceptCertificate();
            else
                e.rejectCertificate();
        },
        Qt::QueuedConnection);
}

void WebEngineView::onFullScreenRequested(QWebEngineFullScreenRequest request)
{
    if (!request.toggleOn()) {
        request.accept();
        leaveFullScreen();
        return;
    }
    request.accept();
    if (m_fullScreen)
        return; // already there: a page that asks again gets no second window
    auto* w = new FullScreenWindow(m_page);
    m_fullScreen = w;
    w->showFullScreen();
    w->activateWindow();
    w->setFocus();
}

void WebEngineView::leaveFullScreen()
{
    if (!m_fullScreen)
        return;
    QWidget* w = m_fullScreen;
    m_fullScreen = nullptr;
    m_view->setPage(m_page);
    w->hide();
    w->deleteLater();
    m_view->setFocus();
}

void WebEngineView::FindText(const QString& text, bool backward)
{
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
    if (text.isEmpty())
        Q_EMIT FindTextFinished(0, 0);
}

qreal WebEngineView::ZoomFactor() const
{
    return m_page->zoomFactor();
}

void WebEngineView::setZoomFactor(qreal factor)
{
    m_page->setZoomFactor(factor);
}

void WebEngineView::Print(std::shared_ptr<QPrinter> printer)
{
    if (m_printer || !printer) {
        Q_EMIT PrintFinished(false);
        return;
    }
    m_printer = std::move(printer);
    m_view->print(m_printer.get());
}

void WebEngineView::Navigate(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return;
    const QUrl target = addresstext::toUrl(text);
    // Refused before the engine sees it: it acts on some of its addresses as soon as it
    // is asked to load them, before any navigation request.
    if (addresstext::isEngineInternal(target)) {
        refuse(target);
        return;
    }
    // A page without a document has none to stay in: a web or file address starts a
    // load. Said now, the text is in the window's next frame already and the load's
    // start repeats it without drawing the window once more while the page loads.
    const QString scheme = target.scheme();
    if (!m_hasDocument && !m_busy && target.isValid() &&
        (scheme == u"http"_s || scheme == u"https"_s || scheme == u"file"_s))
        Q_EMIT StatusTextChange(loadingText(target));
    m_page->setUrl(target);
}

QByteArray WebEngineView::saveHistory() const
{
    // Nothing visited yet: the window comes back on its start address alone.
    if (m_page->history()->count() == 0)
        return {};
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << *m_page->history();
    return stream.status() == QDataStream::Ok ? out : QByteArray();
}

bool WebEngineView::restoreHistory(const QByteArray& saved)
{
    if (saved.isEmpty())
        return false;
    // The engine checks the bytes itself; a stream that does not read whole is not used.
    QDataStream stream(saved);
    QWebEngineHistory* history = m_page->history();
    stream >> *history;
    return stream.status() == QDataStream::Ok;
}

void WebEngineView::GoBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void WebEngineView::GoForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

void WebEngineView::Refresh()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebEngineView::Stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

QString WebEngineView::LocationName() const
{
    return m_documentTitle.isEmpty() ? LocationURL() : m_documentTitle;
}

QString WebEngineView::LocationURL() const
{
    return m_page->url().toString();
}

void WebEngineView::setRegisterAsDropTarget(bool v)
{
    WebView::setRegisterAsDropTarget(v);
    m_view->setAcceptDrops(v);
}

QWebEnginePage* WebEngineView::requestNewWindow()
{
    NewWindowRequest request;
    Q_EMIT NewWindow2(&request);
    if (request.Cancel || !request.ppDisp)
        return nullptr;
    auto* target = qobject_cast<WebEngineView*>(request.ppDisp);
    return target ? target->page() : nullptr;
}

void WebEngineView::refuse(const QUrl& url)
{
    // Queued: the caller may be inside the engine, or building the window.
    QMetaObject::invokeMethod(
        this, [this, text = url.toDisplayString()] { Q_EMIT NavigationRefused(text); }, Qt::QueuedConnection);
}

void WebEngineView::beforeNavigate(const QUrl& url)
{
    bool cancel = false;
    Q_EMIT BeforeNavigate2(url.toString(), &cancel);
}

void WebEngineView::onLoadStarted()
{
    m_busy = true;
    m_completePending = false;
    // Answers to title queries of the previous load no longer count.
    ++m_loadGeneration;
    ++m_titleQuery;
    Q_EMIT DownloadBegin();
    Q_EMIT StatusTextChange(loadingText(m_page->requestedUrl()));
}

QString WebEngineView::loadingText(const QUrl& url)
{
    return u"Lade %1 ..."_s.arg(url.toDisplayString());
}

void WebEngineView::onLoadFinished(bool)
{
    if (m_destroying)
        return;
    m_busy = false;
    m_hasDocument = true;
    Q_EMIT DownloadComplete();
    m_completeUrl = LocationURL();
    m_completePending = true;
    if (takeKnownTitle())
        return;
    // Asked only now: while a page is being loaded, or restored from the back/forward
    // cache, the query can reach a document that is not the new one and answer ''.
    queryTitle();
    // A page that never answers still completes its navigation; its title cannot be read.
    QPointer<WebEngineView> self(this);
    const int generation = m_loadGeneration;
    QTimer::singleShot(2000, this, [self, generation] {
        if (self && self->m_completePending && self->m_loadGeneration == generation) {
            self->m_documentTitle.clear();
            self->completeNavigation();
        }
    });
}

void WebEngineView::onTitleChanged()
{
    // During a load the load's end reads the title; afterwards a change is the page's
    // own doing (a script, a same-document navigation).
    if (!m_busy && !m_destroying && !takeKnownTitle())
        queryTitle();
}

// The engine's title() falls back to the address for a page without <title>; the
// document's own title is kept with the current history entry, cut at the engine's
// length limit. A title found there is taken without asking the page; an empty one
// (no title, or none reported yet) or one at the limit is asked for.
bool WebEngineView::takeKnownTitle()
{
    const QString own = m_page->history()->currentItem().title();
    if (own.isEmpty() || own.size() >= kEngineTitleLimit)
        return false;
    ++m_titleQuery; // answers to earlier questions are older than this
    setDocumentTitle(own);
    return true;
}

// Only the answer to the latest query counts.
void WebEngineView::queryTitle()
{
    const int query = ++m_titleQuery;
    QPointer<WebEngineView> self(this);
    m_page->runJavaScript(u"document.title"_s, QWebEngineScript::ApplicationWorld,
                          [self, query](const QVariant& result) {
                              if (!self || self->m_destroying || query != self->m_titleQuery)
                                  return;
                              self->setDocumentTitle(result.toString());
                          });
}

void WebEngineView::setDocumentTitle(const QString& title)
{
    m_documentTitle = title;
    Q_EMIT TitleChange(m_documentTitle);
    if (m_completePending)
        completeNavigation();
}

void WebEngineView::completeNavigation()
{
    m_completePending = false;
    Q_EMIT NavigateComplete2(m_completeUrl);
    Q_EMIT StatusTextChange(u"Fertig"_s);
}
