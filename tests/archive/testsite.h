/*
 * Answers HTTP requests on a loopback address, either as a test scripts them or in ways that never
 * come to an end, so that a test can watch what the client makes of it. The scripted server works
 * in the thread that created it, so that thread's event loop must run before a request is read; it
 * gathers bytes per socket up to the blank line, records the request, asks the handler, then
 * replies or parks the socket. The other server does its socket work in a thread of its own and
 * shares only atomic counters with the test. Both listen on port 0, where the system picks a free
 * port, so addresses have to come from the url methods.
 */
#pragma once
// A small web server on one loopback address for the address check's tests.

#include <QAtomicInt>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>

// A web server on one loopback address. Each request is answered by `handler`; an
// answer may be held back entirely (the request stays open until released) or sent
// without its body, which then never comes.
class Site : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray head; // the request as it came, request line and headers
    };
    enum class Mode { Answer, HeadersOnly, Hold };
    struct Answer
    {
        Answer(int s = 200, QList<QPair<QByteArray, QByteArray>> h = {}, Mode m = Mode::Answer)
            : status(s), headers(std::move(h)), mode(m)
        {
        }
        int status;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode;
    };
    std::function<Answer(const Request&)> handler;
    QList<Request> requests;
    // Guarded pointers, because a socket deletes itself once it is disconnected: an entry whose
    // client has gone becomes null and does not dangle.
    QList<QPointer<QTcpSocket>> held;

    explicit Site(const QString& address = QStringLiteral("127.0.0.1")) { listen(QHostAddress(address), 0); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://") + serverAddress().toString() + u':' + QString::number(serverPort()) +
               path;
    }
    // Counts held connections whose client is still there; requests that were answered at once
    // never enter the list.
    int open() const
    {
        int n = 0;
        for (const auto& s : held)
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void releaseHeld()
    {
        // The list is emptied before the replies go out, so a second call finds nothing to answer
        // twice. A released request gets the default answer, status 200 with the body "ok"; the
        // handler is not asked again.
        const auto sockets = held;
        held.clear();
        for (const auto& s : sockets) {
            if (s)
                reply(s, Answer{});
        }
    }

protected:
    // Takes the socket over directly without queueing it as a pending connection, so newConnection
    // and nextPendingConnection are of no use with this class.
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // A request may arrive in several pieces; nothing is recorded until the blank line has
            // come, so two reads still make one request.
            QByteArray& buffer = m_buffers[s];
            buffer += s->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            r.head = buffer.left(end);
            buffer.clear();
            const QList<QByteArray> first = r.head.left(r.head.indexOf('\r')).split(' ');
            // "GET /a HTTP/1.1" gives "GET" and "/a"; value() returns an empty array where a part
            // is missing, so a short request line cannot run off the list.
            r.method = first.value(0);
            r.path = first.value(1);
            requests << r;
            const Answer a = handler ? handler(r) : Answer{};
            if (a.mode == Mode::Hold)
                held << s;
            else
                reply(s, a);
        });
    }

private:
    static void reply(QTcpSocket* s, const Answer& a)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        for (const auto& [k, v] : a.headers)
            out += k + ": " + v + "\r\n";
        if (a.mode == Mode::HeadersOnly) {
            // The announced 10,000,000 bytes keep the client waiting for a body, since the
            // connection stays open.
            s->write(out + "Content-Length: 10000000\r\n\r\n");
            return; // the body never follows
        }
        s->write(out + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
        // Closes only after the bytes still waiting have been written, so the answer is not cut
        // off.
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A web server that misbehaves, in a thread of its own as a remote one would be, so
// that it keeps sending whatever the checker's thread does. Every request is answered
// according to `kind`; `open()` counts the connections the checker still holds.
class HostileSite : public QObject
{
public:
    enum class Kind {
        EndlessHeaders,   // header lines as fast as the connection takes them, never the end
        Drip,             // a complete answer, one byte every `dripMs`
        EndlessRedirects, // each path redirects to a new one, at once
        HugeBody,         // HEAD refused; GET answered 200 and a body without end
    };

    HostileSite(Kind kind, const QString& address, int dripMs = 1000) : m_kind(kind), m_dripMs(dripMs)
    {
        m_thread.start();
        m_server.moveToThread(&m_thread);
        // The call runs in the server's thread and blocks until listening is done. The thread must
        // already be started, or the wait would not end; afterwards the port is known and url can
        // be used.
        QMetaObject::invokeMethod(
            &m_server,
            [this, address] {
                m_server.listen(QHostAddress(address), 0);
                QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                    while (QTcpSocket* s = m_server.nextPendingConnection())
                        serve(s);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~HostileSite() override
    {
        // Sockets and their timers belong to the server's thread and are deleted there, while its
        // event loop still runs; only then is the thread stopped and waited for.
        QMetaObject::invokeMethod(
            &m_server,
            [this] {
                for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
                    delete s;
                m_server.close();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(path);
    }
    int open() const { return m_open.loadAcquire(); }
    int requests() const { return m_requests.loadAcquire(); }

private:
    void serve(QTcpSocket* s)
    {
        m_open.fetchAndAddOrdered(1);
        auto* pump = new QTimer(s);
        auto* buffer = new QByteArray;
        auto* pending = new QByteArray; // what the drip still has to send
        QObject::connect(s, &QObject::destroyed, s, [buffer, pending] {
            delete buffer;
            delete pending;
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
            m_open.fetchAndAddOrdered(-1);
            s->disconnect();
            s->deleteLater();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, pump, buffer, pending] {
            *buffer += s->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // While the pump is sending, further requests on the connection get no answer.
            // Redirects and the refused HEAD return without starting it, so the same connection
            // can carry the next request.
            if (end < 0 || pump->isActive())
                return;
            const QList<QByteArray> first = buffer->left(buffer->indexOf('\r')).split(' ');
            buffer->clear();
            m_requests.fetchAndAddOrdered(1);
            const QByteArray method = first.value(0);
            const QByteArray path = first.value(1);
            switch (m_kind) {
            case Kind::EndlessHeaders:
                s->write("HTTP/1.1 200 OK\r\n");
                pump->setInterval(0);
                QObject::connect(pump, &QTimer::timeout, s, [s] {
                    // Refills up to 256 KiB of unsent data and then returns to the event loop, so
                    // a client that reads slowly does not make the buffer grow without limit.
                    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 &&
                           s->write(QByteArray("X-Mehr: ") + QByteArray(200, 'x') + "\r\n") > 0) {
                    }
                });
                break;
            case Kind::Drip:
                *pending = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                // The answer is 38 bytes long, so at the default 1000 ms it takes 38 seconds to
                // complete.
                pump->setInterval(m_dripMs);
                QObject::connect(pump, &QTimer::timeout, s, [s, pending] {
                    if (s->state() == QAbstractSocket::ConnectedState && !pending->isEmpty())
                        s->write(pending->left(1));
                    pending->remove(0, 1);
                });
                break;
            case Kind::EndlessRedirects:
                // "/a" leads to "/ax", that to "/axx" and so on, so no address repeats and loop
                // detection by address finds nothing.
                s->write("HTTP/1.1 301 Moved\r\nLocation: " + path + "x\r\nContent-Length: 0\r\n\r\n");
                return;
            case Kind::HugeBody:
                if (method == "HEAD") {
                    s->write("HTTP/1.1 405 No\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n");
                pump->setInterval(0);
                QObject::connect(pump, &QTimer::timeout, s, [s] {
                    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 &&
                           s->write(QByteArray(64 * 1024, 'x')) > 0) {
                    }
                });
                break;
            }
            pump->start();
        });
    }

    Kind m_kind;
    int m_dripMs;
    QThread m_thread;
    QTcpServer m_server;
    QAtomicInt m_open;
    QAtomicInt m_requests;
};
