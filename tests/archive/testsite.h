#pragma once
// A small web server on one loopback address for the address check's tests.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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
    QList<QPointer<QTcpSocket>> held;

    explicit Site(const QString& address = QStringLiteral("127.0.0.1")) { listen(QHostAddress(address), 0); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://") + serverAddress().toString() + u':' + QString::number(serverPort()) +
               path;
    }
    int open() const
    {
        int n = 0;
        for (const auto& s : held)
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void releaseHeld()
    {
        const auto sockets = held;
        held.clear();
        for (const auto& s : sockets) {
            if (s)
                reply(s, Answer{});
        }
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            QByteArray& buffer = m_buffers[s];
            buffer += s->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            r.head = buffer.left(end);
            buffer.clear();
            const QList<QByteArray> first = r.head.left(r.head.indexOf('\r')).split(' ');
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
            s->write(out + "Content-Length: 10000000\r\n\r\n");
            return; // the body never follows
        }
        s->write(out + "Content-Length: 2\r\nConnection: close\r\n\r\nok");
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
