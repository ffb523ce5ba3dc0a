#pragma once
// A tiny HTTP/HTTPS server on 127.0.0.1 for end-to-end tests. Every request is
// answered by `handler` and the connection is closed after the answer.

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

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
    // May stay empty: requests then get a 404 without headers of its own or a body.
    std::function<Response(const Request&)> handler;
    QList<Request> requests;
    bool tls = false;
    QSslConfiguration ssl;

    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // serverPort() tells which one it was.
    bool start() { return listen(QHostAddress::LocalHost, 0); }

    // Whether openssl is there to make certificates with (a test without it skips).
    static bool canMakeCertificates()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
    }
    // Serves https with a fresh certificate for 127.0.0.1 that nobody vouches for.
    bool serveSelfSigned()
    {
        // The directory and both files vanish on return, so key and certificate are read into
        // `ssl` before that.
        QTemporaryDir keys;
        const QString key = keys.filePath(QStringLiteral("k.pem"));
        const QString cert = keys.filePath(QStringLiteral("c.pem"));
        QProcess gen;
        // -nodes leaves the key unencrypted; QSslKey below is given no passphrase.
        gen.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!gen.waitForFinished(30000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
            return false;
        QFile kf(key), cf(cert);
        if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly))
            return false;
        tls = true;
        ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPrivateKey(QSslKey(kf.readAll(), QSsl::Rsa));
        ssl.setLocalCertificate(QSslCertificate(cf.readAll()));
        // The constructors report no error for unreadable PEM data; a null key or certificate is
        // the only sign of it.
        return !ssl.privateKey().isNull() && !ssl.localCertificate().isNull();
    }
    QString url(const QString& path) const
    {
        // `path` goes in last, so an escape such as %20 in it is not taken for a place marker by a
        // later arg().
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(serverPort())
            .arg(path);
    }

protected:
    // The socket is not queued with addPendingConnection(); it is served entirely by the lambdas
    // connected here.
    void incomingConnection(qintptr fd) override
    {
        QTcpSocket* s = nullptr;
        if (tls) {
            auto* ss = new QSslSocket(this);
            ss->setSocketDescriptor(fd);
            // The key and certificate have to be set before the handshake starts below.
            ss->setSslConfiguration(ssl);
            QObject::connect(ss, &QSslSocket::sslErrors, ss,
                             [ss](const QList<QSslError>&) { ss->ignoreSslErrors(); });
            ss->startServerEncryption();
            s = ss;
        } else {
            s = new QTcpSocket(this);
            s->setSocketDescriptor(fd);
        }
        // One buffer per connection, kept between readyRead signals because a head may arrive in
        // pieces; it is freed with its socket.
        auto* buffer = new QByteArray;
        QObject::connect(s, &QObject::destroyed, s, [buffer] { delete buffer; });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            // Until the blank line has come, indexOf() gives -1 and the bytes wait for the next
            // readyRead.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request r;
            // "GET /a HTTP/1.1" gives method "GET" and path "/a"; value() yields an empty array
            // where a part is missing.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Only the first colon splits: "Host: localhost:8080" is stored as "host" with
                // "localhost:8080". A repeated header keeps its last value.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
            // Noted before the handler runs, so the handler already finds its own request in
            // `requests`.
            requests << r;
            const Response a = handler ? handler(r) : Response{404, "Not Found", {}, {}};
            QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
            for (const auto& [k, v] : a.headers)
                out += k + ": " + v + "\r\n";
            out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
            s->write(out);
            s->write(a.body);
            // Closes only after the pending bytes are written, so the answer is not cut off.
            s->disconnectFromHost();
        });
    }
};
