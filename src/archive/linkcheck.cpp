/*
 * Finds out for each of a list of addresses whether it still answers, several at a time. start()
 * settles local files and unusable addresses without the network and queues the rest by host;
 * pump() starts jobs within the total and per-host limits and is called again when a place comes
 * free. A reply goes through answered(), which asks again, follows a redirect or ends the job
 * through finishJob() and report(). One timer covers the deadlines of the jobs. Receivers of
 * checked() may cancel or restart from within the signal, so the loops that report compare
 * m_generation before they go on.
 */
#include "archive/linkcheck.h"

#include "core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Remembers nothing and hands out nothing: a check must neither send a cookie the user
// collected nor take one home.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The proxy the desktop or the environment names for each address. Asking the system
// can cost more than the request itself (a proxy configuration script, say), so the
// answer is kept per scheme, host and port for the life of the checker.
class SystemProxy : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QUrl& u = query.url();
        const QString key = u.scheme() + u'|' + u.host().toLower() + u'|' + QString::number(u.port());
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

// answered() takes 301, 302, 303, 307 and 308 before it gets here. What fits no group, such as
// 429, counts as Rejected.
LinkOutcome fromStatus(int status)
{
    if (status >= 200 && status < 300)
        return outcome(LinkVerdict::Ok, status);
    if (status == 404 || status == 410)
        return outcome(LinkVerdict::NotFound, status);
    if (status == 401 || status == 403 || status == 407)
        return outcome(LinkVerdict::AccessDenied, status);
    if (status >= 500 && status < 600)
        return outcome(LinkVerdict::ServerError, status);
    return outcome(LinkVerdict::Rejected, status);
}

// The three causes with a verdict of their own return from the first switch; the second only
// chooses the text for the rest, which stay NetworkError.
LinkOutcome fromNetworkError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::HostNotFoundError:
        return outcome(LinkVerdict::NameNotFound);
    case QNetworkReply::ConnectionRefusedError:
        return outcome(LinkVerdict::Refused);
    case QNetworkReply::TimeoutError:
        return outcome(LinkVerdict::Timeout);
    default:
        break;
    }
    LinkOutcome o = outcome(LinkVerdict::NetworkError);
    switch (e) {
    case QNetworkReply::SslHandshakeFailedError:
        o.detail = u"sichere Verbindung gescheitert"_s;
        break;
    case QNetworkReply::RemoteHostClosedError:
        o.detail = u"Verbindung vom Server getrennt"_s;
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        o.detail = u"Proxy nicht erreichbar"_s;
        break;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        o.detail = u"ungültige Antwort"_s;
        break;
    default:
        o.detail = u"Verbindungsfehler"_s;
        break;
    }
    return o;
}

} // namespace

QString LinkOutcome::text() const
{
    const QString code = u" ("_s + QString::number(status) + u')';
    switch (verdict) {
    case LinkVerdict::Ok:
        return u"in Ordnung"_s;
    case LinkVerdict::Moved:
        return u"umgeleitet nach "_s + newAddress;
    case LinkVerdict::NotFound:
        return u"nicht gefunden"_s + code;
    case LinkVerdict::AccessDenied:
        return u"Zugriff verweigert"_s + code;
    case LinkVerdict::Rejected:
        return u"abgewiesen"_s + code;
    case LinkVerdict::ServerError:
        return u"Serverfehler"_s + code;
    case LinkVerdict::TooManyRedirects:
        return u"zu viele Umleitungen"_s;
    case LinkVerdict::Timeout:
        return u"keine Antwort (Zeitüberschreitung)"_s;
    case LinkVerdict::NameNotFound:
        return u"Name nicht gefunden"_s;
    case LinkVerdict::Refused:
        return u"Verbindung abgelehnt"_s;
    case LinkVerdict::NetworkError:
        return detail.isEmpty() ? u"Verbindungsfehler"_s : detail;
    case LinkVerdict::FileMissing:
        return u"Datei fehlt"_s;
    case LinkVerdict::NotChecked:
        return u"nicht geprüft"_s;
    }
    return {};
}

// A server that refuses access has at least answered, so AccessDenied is not dead. The default
// takes in the rest, and a verdict added later would count as dead unless listed here.
bool LinkOutcome::isDead() const
{
    switch (verdict) {
    case LinkVerdict::Ok:
    case LinkVerdict::Moved:
    case LinkVerdict::AccessDenied:
    case LinkVerdict::NotChecked:
        return false;
    default:
        return true;
    }
}

// True means that `result` is settled without the network; false, for http and https, leaves it
// untouched. An empty address or one with another scheme, such as mailto:, is NotChecked.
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
    // Paths are tested before fromUserInput, which could take the drive letter of C:\Daten for a
    // scheme.
    if (QDir::isAbsolutePath(a) || windowsPath.match(a).hasMatch()) {
        path = a;
    } else {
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

LinkCheck::LinkCheck(QObject* parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setCookieJar(new NoCookies(m_nam));
    m_nam->setProxyFactory(new SystemProxy);
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, &LinkCheck::expire);
    // Not answering leaves the request without credentials: it ends with its 401 or 407.
}

LinkCheck::~LinkCheck()
{
    cancel();
}

void LinkCheck::cancel()
{
    // Tells loops further up the stack and the pending pump() of start() that their state is gone.
    ++m_generation;
    for (Job* j : std::as_const(m_jobs)) {
        dropReply(*j);
        delete j;
    }
    m_jobs.clear();
    // Jobs waiting after a redirect are in no other list and hold no reply, so deleting them is
    // enough.
    for (const Host& h : std::as_const(m_hosts))
        qDeleteAll(h.redirected);
    m_deadline->stop();
    m_byReply.clear();
    m_hosts.clear();
    m_hostOrder.clear();
    m_offline.clear();
    m_running = false;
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
            m_offline << i;
            continue;
        }
        const QString host = QUrl::fromUserInput(m_entries[i].address.trimmed()).host().toLower();
        Host& h = m_hosts[host];
        if (h.waiting.isEmpty())
            m_hostOrder << host;
        h.waiting << i;
    }
    // The first signals come from the event loop, after start() has returned; a cancel() or a new
    // start() before then makes this call void.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            pump();
    });
}

void LinkCheck::pump()
{
    const quint64 generation = m_generation;
    // Offline answers first: they cost nothing, and a receiver may cancel in between.
    while (!m_offline.isEmpty() && generation == m_generation) {
        const int i = m_offline.takeFirst();
        LinkOutcome o;
        checkOffline(m_entries[i].address, o);
        report(i, o);
    }
    if (generation != m_generation)
        return;
    // `i` stays on a host until it is full or has nothing left to start. With a limit of 2, three
    // addresses waiting and room in the total, two passes start the first two, then `i` moves on;
    // the third waits for a pump() after one of them has ended. A host without work leaves the
    // order, and moveTo() enters it again if a redirect leads there.
    for (qsizetype i = 0; i < m_hostOrder.size() && m_jobs.size() < m_maxRunning;) {
        const QString host = m_hostOrder[i];
        Host& h = m_hosts[host];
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
    // Set once for the whole job: retries and redirects share it, the wait at another host
    // included.
    j->deadline = QDeadlineTimer(m_timeoutMs, Qt::PreciseTimer);
    run(j);
}

// A job back from waiting at a host may have less time left than the timer: with 3 s against 8 s
// the timer is set anew to 3 s.
void LinkCheck::run(Job* j)
{
    m_jobs << j;
    // One timer for all jobs, set for the one that runs out first. A job that ends early
    // leaves it be: it is set anew when it fires.
    if (!m_deadline->isActive() || j->deadline.remainingTime() < m_deadline->remainingTime())
        armDeadline();
    send(*j);
}

// The job must leave m_jobs and its old host's count before it queues, for pump() counts it again
// on starting it. hasWork() is asked before the job is added, else a host that had left the order
// would not enter it again.
void LinkCheck::moveTo(Job& j, const QString& host)
{
    m_jobs.removeOne(&j);
    if (auto it = m_hosts.find(j.host); it != m_hosts.end())
        --it->running;
    j.host = host;
    Host& h = m_hosts[host];
    if (!h.hasWork())
        m_hostOrder << host;
    h.redirected << &j;
}

void LinkCheck::armDeadline()
{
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
    // Gathered first, as finishJob() changes m_jobs. A receiver that cancels deletes the remaining
    // jobs, so the generation is compared before each pointer is used.
    for (Job* j : std::as_const(m_jobs)) {
        if (j->deadline.hasExpired())
            overdue << j;
    }
    for (Host& h : m_hosts) {
        for (qsizetype i = 0; i < h.redirected.size();) {
            if (h.redirected[i]->deadline.hasExpired()) {
                Job* j = h.redirected.takeAt(i);
                ++h.running; // finishJob gives the place back
                // Entered in m_jobs, so that finishJob() or a cancel() in between finds it and
                // deletes it once.
                m_jobs << j;
                overdue << j;
            } else {
                ++i;
            }
        }
    }
    for (Job* j : overdue) {
        if (generation != m_generation)
            return;
        finishJob(*j, outcome(LinkVerdict::Timeout));
    }
    if (generation != m_generation)
        return;
    armDeadline();
    pump();
}

void LinkCheck::send(Job& j)
{
    QUrl url = j.url;
    url.setUserInfo(QString()); // never a password from the address
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Tamarex/" TAMAREX_VERSION));
    QNetworkReply* reply = j.useGet ? m_nam->get(r) : m_nam->head(r);
    j.reply = reply;
    m_byReply.insert(reply, &j);
    if (j.useGet) {
        reply->setReadBufferSize(1024); // the body is never read
        // With GET the headers suffice, so the job goes on without waiting for finished().
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                answered(reply);
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

// The reply is unlinked and disconnected before abort(), which emits finished() at once and would
// lead back into answered(). deleteLater() is needed because the call can come from one of the
// reply's own signals.
void LinkCheck::dropReply(Job& j)
{
    if (QNetworkReply* r = j.reply) {
        j.reply = nullptr;
        m_byReply.remove(r);
        r->disconnect(this);
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    }
}

void LinkCheck::answered(QNetworkReply* reply)
{
    Job* jp = m_byReply.value(reply);
    if (!jp)
        return;
    Job& j = *jp;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant location = reply->header(QNetworkRequest::LocationHeader);
    const QByteArray rawLocation = reply->rawHeader("Location");
    dropReply(j);

    if (!statusValue.isValid() || status == 0) {
        finishJob(j, fromNetworkError(error));
    } else if (!j.useGet && (status == 405 || status == 501)) {
        // Same job, place and deadline, so no place comes free and pump() is not needed.
        j.useGet = true;
        send(j);
        return;
    } else if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        QUrl target = location.toUrl();
        if (target.isEmpty())
            target = QUrl::fromEncoded(rawLocation);
        if (target.isEmpty()) {
            finishJob(j, outcome(LinkVerdict::Rejected, status));
        } else if (++j.hops > MaxRedirects) {
            finishJob(j, outcome(LinkVerdict::TooManyRedirects, status));
        } else {
            target = j.url.resolved(target);
            // Only the unbroken run of permanent redirects from the start counts. For 301 to B,
            // 302 to C, 301 to D and then 200, permanentTarget stays B, and the outcome is Moved
            // to B.
            if (j.permanentSoFar && (status == 301 || status == 308))
                j.permanentTarget = target;
            else
                j.permanentSoFar = false;
            j.url = target;
            j.useGet = false;
            const QString host = target.host().toLower();
            if (!isWeb(target)) {
                finishJob(j, outcome(LinkVerdict::NotChecked, status));
            } else if (host != j.host) {
                // Another host has its own limit, so the job gives up its place and queues there;
                // the pump() below starts it when there is room. On the same host it keeps its
                // place.
                moveTo(j, host);
            } else {
                send(j);
                return;
            }
        }
    } else {
        LinkOutcome o = fromStatus(status);
        // The new address is offered only if the end of the chain answered well; a 301 that leads
        // to a 404 is NotFound.
        if (o.verdict == LinkVerdict::Ok && !j.permanentTarget.isEmpty()) {
            o.verdict = LinkVerdict::Moved;
            o.newAddress = j.permanentTarget.toString();
        }
        finishJob(j, o);
    }
    pump();
}

// The place is freed and the job deleted before the report, since a receiver may cancel or start
// another check. `j` is gone afterwards, so callers must not touch it.
void LinkCheck::finishJob(Job& j, const LinkOutcome& o)
{
    dropReply(j);
    m_jobs.removeOne(&j);
    if (auto it = m_hosts.find(j.host); it != m_hosts.end())
        --it->running;
    const int index = j.index;
    delete &j;
    report(index, o);
}

void LinkCheck::report(int index, const LinkOutcome& o)
{
    ++m_done;
    Q_EMIT checked(index, o);
}
