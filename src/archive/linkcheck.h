#pragma once
// Checks whether the addresses of bookmarks still lead anywhere. Web addresses are asked
// for their headers only: HEAD, confirmed with GET (closed as soon as the headers are
// in) where an answer to HEAD is one that servers which mishandle HEAD give. Redirects
// are followed by hand up to MaxRedirects so that a permanent move can be offered as the
// bookmark's new address. No cookies and no credentials are sent, the system proxy is
// used. File addresses and local paths are looked up on disk; other schemes are left
// alone.
//
// The requests are written here on plain sockets in this thread, not through Qt's
// network access manager: its one thread per manager parses headers without a limit,
// so a single server sending headers without end held every other address up and went
// on after the check. Here no answer's head may exceed MaxHeadBytes, a body is never
// read, and every connection is closed when its answer is in.
//
// Bounded: at most maxRunning() requests at once and maxPerHost() to one host (a redirect
// to another host waits there for a place), each address given timeoutMs() for all its
// hops, waiting included, whatever the server does. cancel() (and the destructor) closes
// every connection at once, so nothing of a check is left running.

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkProxyFactory;
class QTcpSocket;
class QTimer;

struct LinkCheckEntry
{
    QString folder;
    QString title;
    QString address;
};

enum class LinkVerdict {
    Ok,               // answered 2xx, possibly after temporary redirects
    Moved,            // answered 2xx after a permanent redirect; newAddress holds where to
    NotFound,         // 404, 410, to GET as well
    AccessDenied,     // 401, 403, 407
    Rejected,         // any other answer that is no success
    ServerError,      // 5xx but 503
    Unavailable,      // 429, 503: the server asks to come back later
    TooManyRedirects, // more than MaxRedirects hops, a loop among them
    Timeout,          // no complete answer within the time per address
    NameNotFound,
    Refused,
    NetworkError, // the connection failed otherwise
    FileMissing,
    NotChecked, // a scheme that is not looked at
};

struct LinkOutcome
{
    LinkVerdict verdict = LinkVerdict::NotChecked;
    int status = 0;     // the last HTTP status, 0 without one
    QString newAddress; // Moved: the address the permanent redirects lead to
    QString detail;     // NetworkError: what failed, in German

    // What the user reads, e.g. "Nicht gefunden (404)".
    QString text() const;
    // Worth showing among the problems: everything but Ok and NotChecked.
    bool isProblem() const { return verdict != LinkVerdict::Ok && verdict != LinkVerdict::NotChecked; }
    // The address is gone for good: 404 or 410 to GET, a name that does not exist, a
    // connection refused, a missing file. A server that is slow, busy, failing or odd
    // says nothing about the page.
    bool isDead() const;
};

class LinkCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 10;
    // The most an answer's status line and headers may take; more is no valid answer.
    static constexpr int MaxHeadBytes = 64 * 1024;

    explicit LinkCheck(QObject* parent = nullptr);
    ~LinkCheck() override;

    int maxRunning() const { return m_maxRunning; }
    void setMaxRunning(int n) { m_maxRunning = qMax(1, n); }
    int maxPerHost() const { return m_maxPerHost; }
    void setMaxPerHost(int n) { m_maxPerHost = qMax(1, n); }
    // For every address with all its redirects; 15 s unless set.
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = qMax(1, ms); }

    // Starts checking `entries` (a running check is cancelled first). The results come
    // through checked(), in the order the answers arrive, starting once control returns
    // to the event loop; finished() follows the last one.
    void start(const QList<LinkCheckEntry>& entries);
    // Aborts every request; no checked() or finished() follows.
    void cancel();

    bool isRunning() const { return m_running; }
    int total() const { return int(m_entries.size()); }
    const LinkCheckEntry& entry(int index) const { return m_entries[index]; }
    int done() const { return m_done; }
    // Requests under way now.
    int requestsRunning() const { return int(m_jobs.size()); }
    // The entries being asked now or waiting after a redirect for a place at another
    // host, in the order they started.
    QList<int> underWay() const;

    // The outcome for an address that needs no network (a file address, a local path,
    // a scheme that is not checked); false for an http or https address.
    static bool checkOffline(const QString& address, LinkOutcome& outcome);

Q_SIGNALS:
    void checked(int index, const LinkOutcome& outcome);
    void finished();

private:
    struct Job
    {
        int index = 0;
        QString host; // where the job counts against maxPerHost: its current address's
        QUrl url;
        int hops = 0;
        bool useGet = false;
        bool permanentSoFar = true; // every hop up to now was permanent
        bool viaProxy = false;      // the socket leads to an HTTP proxy, not to the server
        QUrl permanentTarget;
        QTcpSocket* socket = nullptr;
        QByteArray head; // what has come of the answer so far
        QDeadlineTimer deadline;
    };
    struct Host
    {
        QList<int> waiting; // entry indices
        qsizetype next = 0;
        QList<Job*> redirected; // jobs sent here by another host, waiting for a place
        int running = 0;
        bool hasWork() const { return next < waiting.size() || !redirected.isEmpty(); }
    };

    void pump();
    void expire();
    void armDeadline();
    void startJob(int index, const QString& host, const QUrl& url);
    void run(Job* job);
    // Gives up the job's place at its host and queues it at `host`.
    void moveTo(Job& job, const QString& host);
    void send(Job& job);
    void received(Job& job);
    void failed(Job& job, int socketError);
    void answered(Job& job, int status, const QByteArray& location);
    void finishJob(Job& job, const LinkOutcome& outcome);
    void dropSocket(Job& job);
    void report(int index, const LinkOutcome& outcome);

    std::unique_ptr<QNetworkProxyFactory> m_proxies;
    QList<LinkCheckEntry> m_entries;
    QList<int> m_offline; // entries answered without the network, not yet reported
    QHash<QString, Host> m_hosts;
    QList<QString> m_hostOrder; // hosts with entries still waiting, taken in turn
    QList<Job*> m_jobs;         // in the order they started, so the first runs out first
    QTimer* m_deadline = nullptr;
    int m_done = 0;
    bool m_running = false;
    quint64 m_generation = 0; // a queued pump of a cancelled check does nothing
    int m_maxRunning = 8;
    int m_maxPerHost = 2;
    int m_timeoutMs = 15000;
};
