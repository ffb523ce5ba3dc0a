#include "browser/webengineview.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

class WebEnginePage : public QWebEnginePage
{
public:
    WebEnginePage(QWebEngineProfile* profile, WebEngineView* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return m_owner ? m_owner->requestNewWindow() : nullptr; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_owner)
            m_owner->beforeNavigate(url);
        return true; // never refused
    }

private:
    QPointer<WebEngineView> m_owner;
};

} // namespace

void WebEngineView::prepareProcess()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QWebEngineProfile* WebEngineView::profile()
{
    static QPointer<QWebEngineProfile> p;
    if (!p) {
        p = new QWebEngineProfile(u"Tamarex"_s, QCoreApplication::instance());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!data.isEmpty()) {
            p->setPersistentStoragePath(QDir(data).filePath(u"engine"_s));
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            if (!cache.isEmpty())
                p->setCachePath(QDir(cache).filePath(u"engine"_s));
        }
    }
    return p;
}

WebEngineView::WebEngineView(QWidget* parent) : WebView(parent)
{
    m_view = new QWebEngineView(this);
    m_view->setObjectName(u"engine"_s);
    auto* page = new WebEnginePage(profile(), this);
    m_view->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(page, &QWebEnginePage::loadStarted, this, &WebEngineView::onLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEngineView::onLoadFinished);
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { Q_EMIT StatusTextChange(url); });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString&) { refreshTitle(false); });
}

WebEngineView::~WebEngineView()
{
    // Deleting the page runs its pending script callbacks; by now the window that
    // listens to this view is half destroyed and must hear nothing more.
    blockSignals(true);
    // The page goes before the view and the profile.
    if (QWebEnginePage* p = m_view->page()) {
        m_view->setPage(nullptr);
        delete p;
    }
}

QWebEnginePage* WebEngineView::page() const
{
    return m_view->page();
}

void WebEngineView::Navigate(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return;
    m_view->setUrl(QUrl::fromUserInput(text, QDir::currentPath()));
}

void WebEngineView::GoBack()
{
    m_view->back();
}

void WebEngineView::GoForward()
{
    m_view->forward();
}

void WebEngineView::Refresh()
{
    m_view->reload();
}

void WebEngineView::Stop()
{
    m_view->stop();
}

QString WebEngineView::LocationName() const
{
    return m_documentTitle.isEmpty() ? LocationURL() : m_documentTitle;
}

QString WebEngineView::LocationURL() const
{
    return m_view->url().toString();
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

void WebEngineView::beforeNavigate(const QUrl& url)
{
    bool cancel = false;
    Q_EMIT BeforeNavigate2(url.toString(), &cancel);
}

void WebEngineView::onLoadStarted()
{
    m_busy = true;
    Q_EMIT DownloadBegin();
    const QUrl target = m_view->page()->requestedUrl();
    Q_EMIT StatusTextChange(u"Lade %1 ..."_s.arg(target.toDisplayString()));
}

void WebEngineView::onLoadFinished(bool)
{
    m_busy = false;
    m_hasDocument = true;
    Q_EMIT DownloadComplete();
    refreshTitle(true);
}

// The engine's title() falls back to the address for a page without <title>; the
// document's own title is asked for instead.
void WebEngineView::refreshTitle(bool thenComplete)
{
    QPointer<WebEngineView> self(this);
    const QString url = LocationURL();
    m_view->page()->runJavaScript(u"document.title"_s, QWebEngineScript::ApplicationWorld,
                                  [self, thenComplete, url](const QVariant& result) {
                                      if (!self)
                                          return;
                                      self->m_documentTitle = result.toString();
                                      if (thenComplete) {
                                          Q_EMIT self->NavigateComplete2(url);
                                          Q_EMIT self->StatusTextChange(u"Fertig"_s);
                                      } else {
                                          Q_EMIT self->TitleChange(self->m_documentTitle);
                                      }
                                  });
}
