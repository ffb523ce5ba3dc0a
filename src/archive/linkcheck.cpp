/*
 * Finds out whether addresses still answer, using a small HTTP client on sockets driven by the
 * event loop. start() sets aside what can be settled offline and queues web addresses by host;
 * pump() starts jobs from the queues within a limit overall and one per host. A job goes from
 * send() through received() and answered(), or through failed(), to finishJob(), which frees its
 * place and reports it; pump() then fills the gap. Redirects send a job round again. A receiver of
 * the signals may cancel or restart at once, so cancel() raises m_generation, and code that goes
 * on with old state after a report compares it first.
 */
#include "archive/linkcheck.h"

#include "core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// The proxy the desktop or the environment names for each address. Asking the system
// can cost more than the request itself (a proxy configuration script, say), so the
// answer is kept per scheme, host and port for the life of the checker.
class SystemProxy : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        // The key leaves out the path, so the first answer serves all pages of a host:
        // "https|host|-1", where -1 means that the address names no port.
        const QUrl& u = query.url();
        const QString key = u.scheme() + u'|' + u.host().toLower() + u'|' + QString::number(u.port());
        // Held during the system's lookup too, so two threads wanting the same key do not both pay
        // for it.
        const QMutexLocker lock(&m_mutex);
        auto it = m_known.find(key);
        if (it == m_known.end())
            it = m_known.insert(key, systemProxyForQuery(query));
        return *it;
    }

private:
    QMutex m_mutex; // asked from the network threads too
    QHash<QString, QList<QNetworkProxy>> m_known;
};

bool isWeb(const QUrl& url)
{
    return url.scheme() == u"http"_s || url.scheme() == u"https"_s;
}

LinkOutcome outcome(LinkVerdict v, int status = 0)
{
    LinkOutcome o;
    o.verdict = v;
    o.status = status;
    return o;
}

// The order counts: 503 must be caught before the range from 500 to 599. What no test takes ends
// as Rejected, such as 400, but also 304, which answered() does not follow as a redirect.
LinkOutcome fromStatus(int status)
{
    if (status >= 200 && status < 300)
        return outcome(LinkVerdict::Ok, status);
    if (status == 404 || status == 410)
        return outcome(LinkVerdict::NotFound, status);
    if (status == 401 || status == 403 || status == 407)
        return outcome(LinkVerdict::AccessDenied, status);
    if (status == 429 || status == 503)
        return outcome(LinkVerdict::Unavailable, status);
    if (status >= 500 && status < 600)
        return outcome(LinkVerdict::ServerError, status);
    return outcome(LinkVerdict::Rejected, status);
}

// Answers that servers mishandling HEAD give to it (400, 403, 404, 405, 501 and the
// like): only GET tells. A request for credentials and "too many requests" are meant.
bool askAgainWithGet(int status)
{
    // 404 is included, so a page counts as missing only after GET has said so too. 500 and 503 are
    // accepted from HEAD.
    return status == 501 ||
           (status >= 400 && status < 500 && status != 401 && status != 407 && status != 429);
}

LinkOutcome networkError(const QString& detail)
{
    LinkOutcome o = outcome(LinkVerdict::NetworkError);
    o.detail = detail;
    return o;
}

// With `viaProxy` the socket was connected to the proxy, so an unknown name or a refusal says
// nothing about the bookmark's server and must not become a dead verdict. An https job has
// `viaProxy` false even behind a proxy; trouble with its tunnel arrives as one of the Proxy
// errors.
LinkOutcome fromSocketError(QAbstractSocket::SocketError e, bool viaProxy)
{
    switch (e) {
    case QAbstractSocket::HostNotFoundError:
        return viaProxy ? networkError(u"Proxy nicht erreichbar"_s) : outcome(LinkVerdict::NameNotFound);
    case QAbstractSocket::ConnectionRefusedError:
        return viaProxy ? networkError(u"Proxy nicht erreichbar"_s) : outcome(LinkVerdict::Refused);
    case QAbstractSocket::SocketTimeoutError:
        return outcome(LinkVerdict::Timeout);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return networkError(u"Sichere Verbindung gescheitert"_s);
    case QAbstractSocket::RemoteHostClosedError:
        return networkError(u"Verbindung vom Server getrennt"_s);
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return networkError(u"Proxy nicht erreichbar"_s);
    default:
        return networkError(u"Verbindungsfehler"_s);
    }
}

// One answer's head: the status and the Location header. False while it is incomplete;
// `invalid` when what came is no HTTP answer. Interim answers (1xx) are passed over.
bool parseHead(QByteArray& head, int& status, QByteArray& location, bool& invalid)
{
    // Each turn takes one head off the front. If "100 Continue" and "200 OK" came in one read, the
    // first turn drops the 100 and the second returns 200.
    for (;;) {
        qsizetype end = head.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        // Heads whose lines end in LF alone are understood as well; whichever blank line comes
        // first ends the head.
        if (const qsizetype lf = head.indexOf("\n\n"); lf >= 0 && (end < 0 || lf < end)) {
            end = lf;
            skip = 2;
        }
        if (end < 0) {
            // A status line that is none is known as soon as its first bytes are in.
            invalid = head.size() >= 5 && !head.startsWith("HTTP/");
            return invalid;
        }
        // Splitting at LF leaves a CR at the end of a line, which the trimmed() calls below take
        // off.
        const QList<QByteArray> lines = head.left(end).split('\n');
        head.remove(0, end + skip);
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        bool ok = false;
        // A first line without a second word gives an empty value here, so `ok` becomes false and
        // the answer is invalid.
        status = first.value(1).toInt(&ok);
        if (!first.value(0).startsWith("HTTP/") || !ok || status < 100 || status > 999) {
            invalid = true;
            return true;
        }
        if (status >= 100 && status < 200)
            continue;
        // Starts behind the status line. Of several Location headers the last one counts, and
        // colons within the value stay, as only the first divides the line.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0 && lines[i].left(colon).trimmed().compare("location", Qt::CaseInsensitive) == 0)
                location = lines[i].mid(colon + 1).trimmed();
        }
        return true;
    }
}

} // namespace

QString LinkOutcome::text() const
{
    // Appended only to verdicts drawn from an HTTP status. Timeouts, socket errors and files have
    // status 0, and their texts leave it out.
    const QString code = u" ("_s + QString::number(status) + u')';
    switch (verdict) {
    case LinkVerdict::Ok:
        return u"In Ordnung"_s;
    case LinkVerdict::Moved:
        return u"Umgeleitet nach "_s + newAddress;
    case LinkVerdict::NotFound:
        return u"Nicht gefunden"_s + code;
    case LinkVerdict::AccessDenied:
        return u"Zugriff verweigert"_s + code;
    case LinkVerdict::Rejected:
        return u"Abgewiesen"_s + code;
    case LinkVerdict::ServerError:
        return u"Serverfehler"_s + code;
    case LinkVerdict::Unavailable:
        return u"Vorübergehend nicht erreichbar"_s + code;
    case LinkVerdict::TooManyRedirects:
        return u"Zu viele Umleitungen"_s;
    case LinkVerdict::Timeout:
        return u"Keine Antwort (Zeitüberschreitung)"_s;
    case LinkVerdict::NameNotFound:
        return u"Name nicht gefunden"_s;
    case LinkVerdict::Refused:
        return u"Verbindung abgelehnt"_s;
    case LinkVerdict::NetworkError:
        return detail.isEmpty() ? u"Verbindungsfehler"_s : detail;
    case LinkVerdict::FileMissing:
        return u"Datei fehlt"_s;
    case LinkVerdict::NotChecked:
        return u"Nicht geprüft"_s;
    }
    // The switch has no default, so the compiler can warn about a verdict without a text.
    return {};
}

// Decides whether the archive window marks the bookmark. Trouble that may pass, such as Timeout,
// Unavailable or ServerError, must stay out of this list.
bool LinkOutcome::isDead() const
{
    switch (verdict) {
    case LinkVerdict::NotFound:
    case LinkVerdict::NameNotFound:
    case LinkVerdict::Refused:
    case LinkVerdict::FileMissing:
        return true;
    default:
        return false;
    }
}

// True means settled, with `result` filled; false means a web address, with `result` untouched.
// start() calls it to sort the entries and pump() calls it again for the outcome to report, so it
// has to stay free of side effects.
bool LinkCheck::checkOffline(const QString& address, LinkOutcome& result)
{
    const QString a = address.trimmed();
    QString path;
    // A drive letter or a share as the archive keeps dropped Windows files.
    static const QRegularExpression windowsPath(u"^([A-Za-z]:[\\\\/]|\\\\\\\\)"_s);
    if (a.isEmpty()) {
        result = outcome(LinkVerdict::NotChecked);
        return true;
    }
    // Tested before fromUserInput(), because a drive letter looks like a URL scheme: "c:/texte"
    // could be read as scheme "c" and end as NotChecked.
    if (QDir::isAbsolutePath(a) || windowsPath.match(a).hasMatch()) {
        path = a;
    } else {
        // Completes an address typed without a scheme, so a bare host name becomes an http address
        // and goes to the network.
        const QUrl url = QUrl::fromUserInput(a);
        if (isWeb(url))
            return false;
        if (!url.isLocalFile()) {
            result = outcome(LinkVerdict::NotChecked);
            return true;
        }
        path = url.toLocalFile();
    }
    result = outcome(QFileInfo::exists(path) ? LinkVerdict::Ok : LinkVerdict::FileMissing);
    return true;
}

LinkCheck::LinkCheck(QObject* parent) : QObject(parent), m_proxies(std::make_unique<SystemProxy>())
{
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    // A coarse timer may be off by five percent. Fired too early, expire() would find no job
    // overdue and only set it again.
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, &LinkCheck::expire);
}

LinkCheck::~LinkCheck()
{
    // The jobs have no QObject parent to delete them, so cancel() has to.
    cancel();
}

// Drops all work without a signal. A job is either in m_jobs or in one host's `redirected`, so the
// two loops delete each exactly once. m_entries and m_done stay, which lets the window still tell
// how far the check came.
void LinkCheck::cancel()
{
    ++m_generation;
    for (Job* j : std::as_const(m_jobs)) {
        dropSocket(*j);
        delete j;
    }
    m_jobs.clear();
    for (const Host& h : std::as_const(m_hosts))
        qDeleteAll(h.redirected);
    m_deadline->stop();
    m_hosts.clear();
    m_hostOrder.clear();
    m_offline.clear();
    m_running = false;
}

QList<int> LinkCheck::underWay() const
{
    QList<int> out;
    for (const Job* j : m_jobs)
        out << j->index;
    // Redirected jobs waiting for a place at another host have been begun, so they count; entries
    // still in `waiting` do not.
    for (const Host& h : m_hosts) {
        for (const Job* j : h.redirected)
            out << j->index;
    }
    return out;
}

void LinkCheck::start(const QList<LinkCheckEntry>& entries)
{
    cancel();
    m_entries = entries;
    m_done = 0;
    m_running = true;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        LinkOutcome o;
        if (checkOffline(m_entries[i].address, o)) {
            // Only noted here and reported by pump(), so that the caller gets no signal before
            // start() has returned.
            m_offline << i;
            continue;
        }
        // Without scheme and port, so http and https addresses of one server share its limit.
        const QString host = QUrl::fromUserInput(m_entries[i].address.trimmed()).host().toLower();
        Host& h = m_hosts[host];
        if (h.waiting.isEmpty())
            m_hostOrder << host;
        h.waiting << i;
    }
    // The generation caught here makes the call do nothing if the run has been cancelled or
    // replaced meanwhile.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            pump();
    });
}

// Fills the free places and ends the run when nothing is left. After start() with an empty list,
// the first call goes straight to finished().
void LinkCheck::pump()
{
    const quint64 generation = m_generation;
    // Offline answers first: they cost nothing, and a receiver may cancel in between.
    while (!m_offline.isEmpty() && generation == m_generation) {
        // Taken off the list before the report, since the receiver may cancel and so clear the
        // list.
        const int i = m_offline.takeFirst();
        LinkOutcome o;
        checkOffline(m_entries[i].address, o);
        report(i, o);
    }
    if (generation != m_generation)
        return;
    // `i` moves on only past a host at its limit; a host without work is removed, which brings the
    // next one to `i`. With two places per host, three entries for A and one for B, the turns
    // start A1, A2 and B1, and A3 waits until a job at A ends.
    for (qsizetype i = 0; i < m_hostOrder.size() && m_jobs.size() < m_maxRunning;) {
        const QString host = m_hostOrder[i];
        Host& h = m_hosts[host];
        // Redirected jobs go first, as their deadline keeps running while they wait.
        if (h.running < m_maxPerHost && !h.redirected.isEmpty()) {
            ++h.running;
            run(h.redirected.takeFirst());
        } else if (h.running < m_maxPerHost && h.next < h.waiting.size()) {
            const int index = h.waiting[h.next++];
            ++h.running;
            startJob(index, host, QUrl::fromUserInput(m_entries[index].address.trimmed()));
        }
        if (!h.hasWork())
            m_hostOrder.removeAt(i);
        else if (h.running >= m_maxPerHost)
            ++i;
    }
    if (m_running && m_jobs.isEmpty() && m_hostOrder.isEmpty() && m_offline.isEmpty()) {
        // Cleared before the signal, so finished() comes once per run and a receiver may start the
        // next one straight away.
        m_running = false;
        Q_EMIT finished();
    }
}

void LinkCheck::startJob(int index, const QString& host, const QUrl& url)
{
    auto* j = new Job;
    j->index = index;
    j->host = host;
    j->url = url;
    // Set once for the whole way of an address: HEAD, a GET after it, redirects and the wait at
    // another host all share this time.
    j->deadline = QDeadlineTimer(m_timeoutMs, Qt::PreciseTimer);
    run(j);
}

void LinkCheck::run(Job* j)
{
    m_jobs << j;
    // One timer for all jobs, set for the one that runs out first. A job that ends early
    // leaves it be: it is set anew when it fires.
    if (!m_deadline->isActive() || j->deadline.remainingTime() < m_deadline->remainingTime())
        armDeadline();
    send(*j);
}

// Gives back the place at the old host and queues the job at the new one, whose limit now applies.
// The caller's pump() starts it.
void LinkCheck::moveTo(Job& j, const QString& host)
{
    m_jobs.removeOne(&j);
    if (auto it = m_hosts.find(j.host); it != m_hosts.end())
        --it->running;
    j.host = host;
    Host& h = m_hosts[host];
    // Has to be asked before the job is queued: a host that already has work stands in m_hostOrder
    // and must not be entered twice.
    if (!h.hasWork())
        m_hostOrder << host;
    h.redirected << &j;
}

void LinkCheck::armDeadline()
{
    // -1 stands for no job at all. A deadline already past counts as 0, which makes the timer fire
    // at once.
    qint64 first = -1;
    for (const Job* j : std::as_const(m_jobs)) {
        const qint64 left = qMax<qint64>(0, j->deadline.remainingTime());
        first = first < 0 ? left : qMin(first, left);
    }
    if (first < 0)
        m_deadline->stop();
    else
        m_deadline->start(int(first));
}

void LinkCheck::expire()
{
    const quint64 generation = m_generation;
    // Jobs waiting at a host for a place run out too.
    QList<Job*> overdue;
    // Collected first and finished afterwards, because finishJob() takes jobs out of m_jobs.
    for (Job* j : std::as_const(m_jobs)) {
        if (j->deadline.hasExpired())
            overdue << j;
    }
    for (Host& h : m_hosts) {
        for (qsizetype i = 0; i < h.redirected.size();) {
            if (h.redirected[i]->deadline.hasExpired()) {
                Job* j = h.redirected.takeAt(i);
                ++h.running; // finishJob gives the place back
                // Already out of `redirected`, the job needs an owner again: in m_jobs it is
                // deleted by cancel() if a receiver cancels before its turn comes.
                m_jobs << j;
                overdue << j;
            } else {
                ++i;
            }
        }
    }
    for (Job* j : overdue) {
        // A receiver that cancels deletes the remaining overdue jobs. Their pointers are void
        // then, and only the generation tells.
        if (generation != m_generation)
            return;
        finishJob(*j, outcome(LinkVerdict::Timeout));
    }
    if (generation != m_generation)
        return;
    armDeadline();
    pump();
}

// Opens a fresh connection for one request. It runs again for a GET after HEAD and after a
// redirect, so the previous socket must have been dropped and the collected head is emptied.
void LinkCheck::send(Job& j)
{
    const QUrl& url = j.url;
    const bool tls = url.scheme() == u"https"_s;
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (const QList<QNetworkProxy> found = m_proxies->queryProxy(QNetworkProxyQuery(url)); !found.isEmpty())
        proxy = found.first();
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // Plain http through an HTTP proxy is asked of the proxy, naming the whole address;
    // https goes through it as a tunnel, to the server itself.
    j.viaProxy =
        !tls && (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy);
    QTcpSocket* s = tls ? new QSslSocket(this) : new QTcpSocket(this);
    // When the request is put to the proxy itself, the socket connects to it directly below and
    // must not be led through it a second time.
    s->setProxy(j.viaProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
    // Bounds what the socket holds in memory if the server sends a large body at once.
    s->setReadBufferSize(MaxHeadBytes);
    j.socket = s;
    j.head.clear();

    QByteArray target;
    if (j.viaProxy) {
        target = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    } else {
        target = url.path(QUrl::FullyEncoded).toLatin1();
        // A request line needs a path, which an address made of the host alone lacks.
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // Only an IPv6 address has a colon here. host() gives it without the brackets that the Host
    // header requires.
    if (host.contains(':'))
        host = '[' + host + ']';
    // The port is named only if it differs from the scheme's own: "name:8080", but plain "name"
    // for http on port 80.
    if (url.port() != -1 && url.port() != (tls ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    // Never a password of the address, never a cookie: the request names the page alone.
    const QByteArray request = (j.useGet ? "GET " : "HEAD ") + target + " HTTP/1.1\r\nHost: " + host +
                               "\r\nUser-Agent: Tamarex/" TAMAREX_VERSION
                               "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    // The lambdas hold a bare pointer to the job. This works because dropSocket() cuts the
    // connections before a job is deleted or queued elsewhere.
    Job* jp = &j;
    connect(s, &QAbstractSocket::errorOccurred, this,
            [this, jp](QAbstractSocket::SocketError e) { failed(*jp, int(e)); });
    connect(s, &QIODevice::readyRead, this, [this, jp] { received(*jp); });
    // Connecting from the event loop: a failure the socket reports at once then never
    // runs into the middle of pump().
    const QString connectTo = j.viaProxy ? proxy.hostName() : url.host();
    const quint16 connectPort = j.viaProxy ? proxy.port() : port;
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(s);
        connect(ssl, &QSslSocket::encrypted, this, [ssl, request] { ssl->write(request); });
        QTimer::singleShot(
            0, ssl, [ssl, connectTo, connectPort] { ssl->connectToHostEncrypted(connectTo, connectPort); });
    } else {
        connect(s, &QAbstractSocket::connected, this, [s, request] { s->write(request); });
        QTimer::singleShot(0, s, [s, connectTo, connectPort] { s->connectToHost(connectTo, connectPort); });
    }
}

void LinkCheck::dropSocket(Job& j)
{
    if (QTcpSocket* s = j.socket) {
        // Cleared first, so that a second call finds nothing to do. Disconnecting before abort()
        // keeps the job from hearing of its own end, and deleteLater() is needed because this can
        // run inside a signal of this very socket.
        j.socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void LinkCheck::received(Job& j)
{
    QTcpSocket* s = j.socket;
    if (!s)
        return;
    // Reads at most one byte beyond the limit, which tells a head that is too long from one that
    // just fits. Were the limit 1000 with 400 bytes collected, up to 601 are read, and a size of
    // 1001 without a blank line is invalid.
    j.head += s->read(MaxHeadBytes - j.head.size() + 1);
    int status = 0;
    QByteArray location;
    bool invalid = false;
    if (!parseHead(j.head, status, location, invalid)) {
        if (j.head.size() <= MaxHeadBytes)
            return;
        invalid = true; // headers without end
    }
    if (invalid) {
        // Deletes the job, so nothing after this line may touch `j`.
        finishJob(j, networkError(u"Ungültige Antwort"_s));
        pump();
        return;
    }
    answered(j, status, location);
}

// Concerns only faults before a complete head. After that answered() has dropped the socket, so
// the server's closing of the connection is no error.
void LinkCheck::failed(Job& j, int socketError)
{
    if (!j.socket)
        return;
    finishJob(j, fromSocketError(QAbstractSocket::SocketError(socketError), j.viaProxy));
    pump();
}

void LinkCheck::answered(Job& j, int status, const QByteArray& location)
{
    // The head is all that is wanted: the connection goes before any body comes.
    dropSocket(j);

    if (!j.useGet && askAgainWithGet(status)) {
        // The job keeps its place at the host and its deadline, so it is sent again directly
        // without a pump().
        j.useGet = true;
        send(j);
        return;
    } else if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        QUrl target = QUrl::fromEncoded(location, QUrl::StrictMode);
        // The second, tolerant attempt accepts what servers send unescaped, such as spaces or
        // umlauts.
        if (!target.isValid())
            target = QUrl(QString::fromUtf8(location), QUrl::TolerantMode);
        if (location.isEmpty() || !target.isValid()) {
            finishJob(j, outcome(LinkVerdict::Rejected, status));
        } else if (++j.hops > MaxRedirects) {
            // Counts over the whole chain, across hosts too, so pages that redirect to each other
            // end here.
            finishJob(j, outcome(LinkVerdict::TooManyRedirects, status));
        } else {
            // A relative Location counts from the address just asked, not from the bookmark's.
            target = j.url.resolved(target);
            // Keeps the last target reached by permanent redirects alone. With 301 to A, 302 to B
            // and 301 to C, permanentTarget stays A: the 302 ends the permanent part, and the
            // later 301 no longer counts.
            if (j.permanentSoFar && (status == 301 || status == 308))
                j.permanentTarget = target;
            else
                j.permanentSoFar = false;
            j.url = target;
            // Each new address is tried with HEAD first, even if the one before needed GET.
            j.useGet = false;
            const QString host = target.host().toLower();
            if (!isWeb(target)) {
                finishJob(j, outcome(LinkVerdict::NotChecked, status));
            } else if (host != j.host) {
                moveTo(j, host);
            } else {
                // On the same host the job keeps its place. Nothing became free, so pump() is left
                // out.
                send(j);
                return;
            }
        }
    } else {
        LinkOutcome o = fromStatus(status);
        // A new address is proposed only if the end of the chain answers well; one that ends in
        // 404 is reported as NotFound. With temporary redirects alone permanentTarget is empty and
        // the verdict stays Ok.
        if (o.verdict == LinkVerdict::Ok && !j.permanentTarget.isEmpty()) {
            o.verdict = LinkVerdict::Moved;
            o.newAddress = j.permanentTarget.toString();
        }
        finishJob(j, o);
    }
    pump();
}

void LinkCheck::finishJob(Job& j, const LinkOutcome& o)
{
    dropSocket(j);
    m_jobs.removeOne(&j);
    if (auto it = m_hosts.find(j.host); it != m_hosts.end())
        --it->running;
    // Copied because the job is deleted before the report. The report comes last, when the lists
    // are already in order for a receiver that cancels or starts anew.
    const int index = j.index;
    delete &j;
    report(index, o);
}

void LinkCheck::report(int index, const LinkOutcome& o)
{
    // Counted before the signal, so the progress a receiver shows already includes this entry.
    ++m_done;
    Q_EMIT checked(index, o);
}
