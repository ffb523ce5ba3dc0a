// The address check of 1,000 bookmarks spread over five loopback hosts (127.0.0.1 to
// 127.0.0.5), against a floor of the same number of bare HEAD requests through a
// QNetworkAccessManager with the same limits (8 at once, 2 per host). The servers run
// in a thread of their own, as a remote server would, and answer 200 at once with
// keep-alive. Product and floor take turns, the one going first changing every round;
// medians, their ratio and the median of the rounds' own ratios (paired) are printed.
//
// Then one check of a real-world-sized archive: 1,204 addresses with mixed answers
// (fine, moved, gone, failing, HEAD refused, no answer at all, refused connections,
// local files present and missing) with the product's own time per address.

#include "archive/linkcheck.h"
#include "median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kHosts = 5;
constexpr int kAddresses = 1000;
constexpr int kRounds = 9;

// A keep-alive web server on one loopback address. Paths decide the answer:
// /ok 200, /alt 301 to /ok, /weg 404, /kaputt 503, /nohead 405 to HEAD, /still never.
class Server : public QTcpServer
{
public:
    explicit Server(const QHostAddress& a) { listen(a, 0); }

protected:
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            QByteArray& buffer = m_buffers[s];
            buffer += s->readAll();
            for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
                const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
                buffer.remove(0, end + 4);
                const QList<QByteArray> parts = line.split(' ');
                const QByteArray method = parts.value(0);
                const QByteArray path = parts.value(1).split('?').value(0);
                QByteArray status = "200 OK";
                QByteArray extra;
                if (path == "/still")
                    return;
                if (path == "/alt") {
                    status = "301 Moved Permanently";
                    extra = "Location: /ok\r\n";
                } else if (path == "/weg") {
                    status = "404 Not Found";
                } else if (path == "/kaputt") {
                    status = "503 Service Unavailable";
                } else if (path == "/nohead" && method == "HEAD") {
                    status = "405 Method Not Allowed";
                }
                s->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: 0\r\n\r\n");
            }
        });
    }

private:
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The servers, in their own thread.
class Servers
{
public:
    Servers()
    {
        m_thread.start();
        for (int h = 1; h <= kHosts; ++h) {
            quint16 port = 0;
            QMetaObject::invokeMethod(
                m_owner.get(),
                [this, h, &port] {
                    auto* s = new Server(QHostAddress(u"127.0.0.%1"_s.arg(h)));
                    m_servers.push_back(s);
                    port = s->serverPort();
                },
                Qt::BlockingQueuedConnection);
            m_ports.push_back(port);
        }
    }
    ~Servers()
    {
        QMetaObject::invokeMethod(
            m_owner.get(), [this] { qDeleteAll(m_servers); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url(int host, const char* path) const
    {
        return u"http://127.0.0.%1:%2%3"_s.arg(host + 1).arg(m_ports[size_t(host)]).arg(QLatin1String(path));
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_owner = [this] {
        auto o = std::make_unique<QObject>();
        o->moveToThread(&m_thread);
        return o;
    }();
    std::vector<Server*> m_servers;
    std::vector<quint16> m_ports;
};

// The floor: bare HEAD requests, at most 8 at once and 2 to a host, nothing else.
double floorRun(const QStringList& addresses)
{
    QNetworkAccessManager nam;
    QHash<QString, QList<QUrl>> waiting;
    QStringList hosts;
    for (const QString& a : addresses) {
        const QUrl u(a);
        if (!waiting.contains(u.host()))
            hosts << u.host();
        waiting[u.host()] << u;
    }
    QHash<QString, int> running;
    int total = 0;
    int done = 0;
    QEventLoop loop;
    std::function<void()> pump = [&] {
        for (const QString& h : hosts) {
            while (total < 8 && running[h] < 2 && !waiting[h].isEmpty()) {
                ++running[h];
                ++total;
                QNetworkReply* r = nam.head(QNetworkRequest(waiting[h].takeFirst()));
                QObject::connect(r, &QNetworkReply::finished, &nam, [&, r, h] {
                    r->deleteLater();
                    --running[h];
                    --total;
                    ++done;
                    if (done == addresses.size())
                        loop.quit();
                    else
                        pump();
                });
            }
        }
    };
    QElapsedTimer t;
    t.start();
    pump();
    loop.exec();
    return t.nsecsElapsed() / 1e6;
}

// problems: how many were found; answered: when the last answer that was not a
// timeout came, in ms.
double productRun(const QStringList& addresses, int* problems = nullptr, double* answered = nullptr)
{
    QList<LinkCheckEntry> entries;
    for (const QString& a : addresses)
        entries << LinkCheckEntry{u"Ordner"_s, u"Titel"_s, a};
    LinkCheck check;
    QEventLoop loop;
    int bad = 0;
    double last = 0;
    QElapsedTimer t;
    QObject::connect(&check, &LinkCheck::checked, &check, [&](int, const LinkOutcome& o) {
        bad += o.isProblem();
        if (o.verdict != LinkVerdict::Timeout)
            last = t.nsecsElapsed() / 1e6;
    });
    QObject::connect(&check, &LinkCheck::finished, &loop, &QEventLoop::quit);
    t.start();
    check.start(entries);
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    if (check.done() != addresses.size())
        std::fprintf(stderr, "the check ended after %d of %d\n", check.done(), int(addresses.size()));
    if (problems)
        *problems = bad;
    if (answered)
        *answered = last;
    return ms;
}

using bench::median;

} // namespace

int main(int argc, char** argv)
{
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    QCoreApplication app(argc, argv);
    Servers servers;

    QStringList addresses;
    for (int i = 0; i < kAddresses; ++i)
        addresses << servers.url(i % kHosts, "/ok") + u"?n="_s + QString::number(i);

    productRun(addresses.mid(0, 50)); // warm up both paths once
    floorRun(addresses.mid(0, 50));
    std::vector<double> product, floor, paired;
    for (int r = 0; r < kRounds; ++r) {
        // The one that goes first changes every round.
        double p = 0, f = 0;
        if (r % 2 == 0) {
            p = productRun(addresses);
            f = floorRun(addresses);
        } else {
            f = floorRun(addresses);
            p = productRun(addresses);
        }
        product.push_back(p);
        floor.push_back(f);
        paired.push_back(p / f);
    }
    const double p = median(product), f = median(floor);
    std::printf("address check, %d addresses on %d hosts, 8 at once, 2 per host, %d rounds\n", kAddresses,
                kHosts, kRounds);
    std::printf("  product median %.1f ms, floor median %.1f ms, ratio %.2f (paired %.2f, goal <= 1.30)\n", p,
                f, p / f, median(paired));

    // A real-world-sized archive with mixed answers.
    QTemporaryDir dir;
    QFile present(dir.filePath(u"da.html"_s));
    (void)present.open(QIODevice::WriteOnly);
    quint16 closedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        closedPort = s.serverPort();
    }
    const char* paths[] = {"/ok", "/ok", "/ok", "/ok", "/ok", "/ok", "/alt", "/weg", "/kaputt", "/nohead"};
    QStringList mixed;
    for (int i = 0; i < 1190; ++i)
        mixed << servers.url(i % kHosts, paths[i % 10]) + u"?n="_s + QString::number(i);
    for (int i = 0; i < 4; ++i)
        mixed << servers.url(i, "/still");
    for (int i = 0; i < 4; ++i)
        mixed << u"http://127.0.0.1:%1/x%2"_s.arg(closedPort).arg(i);
    for (int i = 0; i < 3; ++i)
        mixed << present.fileName() << dir.filePath(u"fehlt%1.html"_s.arg(i));
    int problems = 0;
    double answered = 0;
    const double ms = productRun(mixed, &problems, &answered);
    std::printf(
        "mixed archive, %d addresses (4 never answer, 15 s each): %.1f ms in all, every answer but the "
        "timeouts after %.1f ms, %d problems found\n",
        int(mixed.size()), ms, answered, problems);
    return 0;
}
