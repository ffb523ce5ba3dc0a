// The floor for the browser benchmarks: the least a multi-window browser on the same
// engine needs. One main window of 640 x 480 with an MDI area, a persistent profile
// of its own in the user's data and cache folders, one web view per window, the page
// title as the window's caption, new windows from pages as further views.
// Usage: floor_browser <address>; every line on standard input opens one more
// address in a view of its own, as a second start hands its address to the running
// program, and the line "!close" closes every view at once. A second start with an
// address while one runs in the same runtime folder hands its address over the least
// way there is (one line on a local socket, before any toolkit starts) and ends once
// the running one has opened the view.

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

QMdiArea* g_area = nullptr;
QWebEngineProfile* g_profile = nullptr;

QWebEngineView* addView();

class Page : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return addView()->page(); }
};

// The caption is set when the navigation has completed, with the title the engine
// already holds: the earliest moment the program may set its own. The benchmark
// pages all have a <title>, so that title is the document's own and no question to
// the page is needed; the program needs one only for a page without a title.
QWebEngineView* addView()
{
    auto* view = new QWebEngineView;
    view->setPage(new Page(g_profile, view));
    QMdiSubWindow* sub = g_area->addSubWindow(view);
    auto loaded = std::make_shared<bool>(false);
    QObject::connect(view, &QWebEngineView::loadStarted, sub, [loaded] { *loaded = false; });
    QObject::connect(view, &QWebEngineView::loadFinished, sub, [view, sub, loaded](bool ok) {
        *loaded = ok;
        if (ok)
            sub->setWindowTitle(view->title());
    });
    QObject::connect(view, &QWebEngineView::titleChanged, sub, [sub, loaded](const QString& title) {
        if (*loaded)
            sub->setWindowTitle(title);
    });
    view->show();
    return view;
}

void open(const QByteArray& address)
{
    if (address.trimmed() == "!close") {
        g_area->closeAllSubWindows();
        return;
    }
    addView()->setUrl(QUrl::fromUserInput(QString::fromLocal8Bit(address.trimmed())));
}

QByteArray handoffPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return QByteArray(runtime && *runtime ? runtime : "/tmp") + "/floor-handoff";
}

// True when a running floor took the address and has opened its view.
bool handOff(const char* address)
{
    const QByteArray path = handoffPath();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const QByteArray line = QByteArray(address) + '\n';
    bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    char c;
    while (ok && ::read(fd, &c, 1) > 0) {
    } // the running floor closes the line once the view is there
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && handOff(argv[1]))
        return 0;
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Floor"));
    int rc = 0;
    {
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Floor"));
        g_area = new QMdiArea;
        main.setCentralWidget(g_area);
        // With a menu bar the maximised child's caption joins the main window's caption.
        main.menuBar()
            ->addMenu(QStringLiteral("&Datei"))
            ->addAction(QStringLiteral("&Beenden"), &main, &QWidget::close);
        main.resize(640, 480);
        // Named, so that cookies, storage and cache live on disk in the home.
        g_profile = new QWebEngineProfile(QStringLiteral("Floor"));
        QWebEngineView* first = addView();
        first->parentWidget()->showMaximized();
        first->setUrl(QUrl::fromUserInput(QApplication::arguments().value(1)));
        main.show();

        QLocalServer handoffs;
        QLocalServer::removeServer(QString::fromLocal8Bit(handoffPath()));
        handoffs.listen(QString::fromLocal8Bit(handoffPath()));
        QObject::connect(&handoffs, &QLocalServer::newConnection, &handoffs, [&handoffs] {
            while (QLocalSocket* s = handoffs.nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                    if (!s->canReadLine())
                        return;
                    open(s->readLine());
                    s->disconnectFromServer();
                });
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                if (s->canReadLine())
                    Q_EMIT s->readyRead();
            }
        });

        QByteArray pending;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
            char buf[4096];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(buf, n);
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
                open(pending.left(nl));
        });
        rc = QApplication::exec();
    }
    // The pages went with the main window; the profile goes after them.
    delete g_profile;
    return rc;
}
