/*
 * Collects what each connection sends until the blank line that ends an HTTP head, answers from a
 * table of pages and hangs up. Tests fill that table before the request comes and build addresses
 * with url(), as the port differs from run to run.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for end-to-end tests: serves fixed pages by path,
// one request per connection.

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class PageServer : public QTcpServer
{
public:
    QHash<QString, QByteArray> pages; // path -> HTML
    QByteArray lastRequest;           // the head of the last request, as it came

    explicit PageServer(QObject* parent = nullptr) : QTcpServer(parent)
    {
        // Without a port the system picks a free one; serverPort() has it from here on.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void answer(QTcpSocket* s)
    {
        // A head may arrive in pieces, so its bytes are kept per socket between calls.
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        lastRequest = buf.left(buf.indexOf("\r\n\r\n"));
        // Ends the life of buf, so everything needed from it is copied out before.
        m_buffers.remove(s);
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        const bool found = pages.contains(path);
        const QByteArray body = found ? pages.value(path) : QByteArray("<html><body>404</body></html>");
        QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body;
        s->write(reply);
        s->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_buffers;
};
