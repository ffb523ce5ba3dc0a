#pragma once
// Checks whether the addresses of bookmarks still lead anywhere. Web addresses are asked
// for their headers only (HEAD, or GET aborted as soon as the headers are in where a
// server refuses HEAD), redirects are followed by hand up to MaxRedirects so that a
// permanent move can be offered as the bookmark's new address. No cookies and no
// credentials are sent, the system proxy is used. File addresses and local paths are
// looked up on disk; other schemes are left alone.
//
// Bounded: at most maxRunning() requests at once and maxPerHost() to one host (a redirect
// to another host waits there for a place), each address given timeoutMs() for all its
// hops, waiting included. cancel() (and the destructor) aborts every
// request at once, so nothing of a check is left running.

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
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
    NotFound,         // 404, 410
    AccessDenied,     // 401, 403, 407
    Rejected,         // any other answer that is no success
    ServerError,      // 5xx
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

    // What the user reads, e.g. "nicht gefunden (404)".
    QString text() const;
    // Worth showing among the problems: everything but Ok and NotChecked.
    bool isProblem() const { return verdict != LinkVerdict::Ok && verdict != LinkVerdict::NotChecked; }
    // The address leads nowhere a person could read it (a move or a locked door does).
    bool isDead() const;
};

class LinkCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 10;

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
        QUrl permanentTarget;
        QNetworkReply* reply = nullptr;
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
    void answered(QNetworkReply* reply);
    void finishJob(Job& job, const LinkOutcome& outcome);
    void dropReply(Job& job);
    void report(int index, const LinkOutcome& outcome);

    QNetworkAccessManager* m_nam = nullptr;
    QList<LinkCheckEntry> m_entries;
    QList<int> m_offline; // entries answered without the network, not yet reported
    QHash<QString, Host> m_hosts;
    QList<QString> m_hostOrder; // hosts with entries still waiting, taken in turn
    QHash<QNetworkReply*, Job*> m_byReply;
    QList<Job*> m_jobs; // in the order they started, so the first runs out first
    QTimer* m_deadline = nullptr;
    int m_done = 0;
    bool m_running = false;
    quint64 m_generation = 0; // a queued pump of a cancelled check does nothing
    int m_maxRunning = 8;
    int m_maxPerHost = 2;
    int m_timeoutMs = 15000;
};
