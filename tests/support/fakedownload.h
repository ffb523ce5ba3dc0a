/*
 * Holds one download's state and byte counts in memory: accept() sets it running, receive() moves
 * the count, end() or cancel() finishes it, and the signals tell listeners when to read the
 * getters again.
 */
#pragma once
// A download as the engine would run it, played by the test.

#include "browser/downloadmanager.h"

#include <QUrl>

class FakeDownload : public DownloadItem
{
public:
    explicit FakeDownload(QString name, qint64 total = 1000) : m_name(std::move(name)), m_total(total) {}
    QString suggestedFileName() const override { return m_name; }
    QUrl url() const override { return QUrl(QStringLiteral("http://127.0.0.1/x")); }
    void accept(const QString& filePath) override
    {
        acceptedPath = filePath;
        m_state = State::InProgress;
    }
    void cancel() override
    {
        // Counts requests, even those after the end: two calls give cancels == 2 but one
        // finished().
        ++cancels;
        end(State::Cancelled);
    }
    qint64 receivedBytes() const override { return m_received; }
    qint64 totalBytes() const override { return m_total; }
    State state() const override { return m_state; }
    QString failureReason() const override
    {
        return QStringLiteral("Die Verbindung zum Server ist unterbrochen.");
    }

    void receive(qint64 bytes)
    {
        // A running total, not an increment: receive(300), then receive(500) leaves 500.
        m_received = bytes;
        Q_EMIT progress();
    }
    void end(State s)
    {
        // A final state stays: later calls change nothing and emit nothing.
        if (m_state == State::Completed || m_state == State::Cancelled || m_state == State::Interrupted)
            return;
        // Set before the signal, so that a directly connected slot already reads the new state.
        m_state = s;
        Q_EMIT finished();
    }

    QString acceptedPath;
    int cancels = 0;

private:
    QString m_name;
    qint64 m_total;
    qint64 m_received = 0;
    State m_state = State::Requested;
};
