/*
 * Each accepted connection gets its own socket and byte buffer. Bytes collect until the blank line
 * after the headers; the block is then parsed into a Request, logged in `requests`, passed to
 * `handler`, and its Response written back. Set `tls` and `ssl` before clients connect, and call
 * start() before url(), which needs the port that listening assigns.
 */
#pragma once
// A tiny HTTP/HTTPS server on 127.0.0.1 for end-to-end tests. Every request is
// answered by `handler` and the connection is closed after the answer.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class LocalServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };
    struct Response
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/html; charset=utf-8"}};
        QByteArray body;
    };
    std::function<Response(const Request&)> handler;
    QList<Request> requests;
    bool tls = false;
    QSslConfiguration ssl;

    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    // False means listening failed.
    bool start() { return listen(QHostAddress::LocalHost, 0); }
    QString url(const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(serverPort())
            .arg(path);
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        QTcpSocket* s = nullptr;
        if (tls) {
            auto* ss = new QSslSocket(this);
            ss->setSocketDescriptor(fd);
            ss->setSslConfiguration(ssl);
            QObject::connect(ss, &QSslSocket::sslErrors, ss,
                             [ss](const QList<QSslError>&) { ss->ignoreSslErrors(); });
            ss->startServerEncryption();
            s = ss;
        } else {
            s = new QTcpSocket(this);
            s->setSocketDescriptor(fd);
        }
        auto* buffer = new QByteArray;
        // The buffer outlives single readyRead calls and is freed with its socket.
        QObject::connect(s, &QObject::destroyed, s, [buffer] { delete buffer; });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Headers may arrive in several pieces; wait for the next readyRead until the blank
            // line is there.
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request r;
            // Splitting at '\n' leaves a '\r' that trimmed() removes: "GET /a HTTP/1.1\r" gives
            // method "GET" and path "/a".
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines without a name before the colon are skipped; a repeated name keeps its
                // last value.
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
            requests << r;
            const Response a = handler ? handler(r) : Response{404, "Not Found", {}, {}};
            QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
            for (const auto& [k, v] : a.headers)
                out += k + ": " + v + "\r\n";
            out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
            s->write(out);
            s->write(a.body);
            // Pending bytes are still sent before the socket closes; `disconnected` then deletes
            // it.
            s->disconnectFromHost();
        });
    }
};
