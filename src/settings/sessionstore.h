#pragma once
// The session: which browser windows are open (address, window state, geometry, order,
// the active one), whether the program is running, and the few settings that belong to
// the session rather than to Pref.mbp. It lives in "Sitzung.json" in the program folder,
// a small UTF-8 JSON file of its own, so Pref.mbp keeps its layout.
//
// The running flag is set when the session begins and cleared at a normal end, so a
// file that still says "running" was left behind by a program that crashed or was
// killed. While the session runs, every change is written within a second, at most one
// write a second however often things change; the end is written at once.

#include "core/fileresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// One browser window. Geometry in twips, within the frame's client area; for a window
// that is minimised or maximised it is the geometry it returns to. An empty one (a
// window that was never shown in the normal state) leaves the place to the frame.
struct SessionWindow
{
    enum State { Normal = 0, Minimised = 1, Maximised = 2 };

    QString address;
    int state = Normal;
    QRect geometry;
    // The web view's back and forward list as the engine saves it; empty: none kept.
    QByteArray history = {};

    bool operator==(const SessionWindow&) const = default;
};

struct SessionData
{
    bool running = false;
    bool restoreLastSession = false; // reopen these windows at the next start
    bool tabbedView = false;         // the frame shows its windows as tabs
    QList<SessionWindow> windows;    // in the order they were opened
    int active = -1;                 // index into windows; -1: none
    // Where the frame stood on the screen, in twips; none before it was first placed.
    std::optional<QPoint> framePosition;

    bool operator==(const SessionData&) const = default;

    // Every coordinate in twips lies within this (sizes from 0): far beyond any screen,
    // far below what makes a window too large to draw. Reading and writing hold to it.
    static constexpr int MaxExtent = 240'000;
    static QRect boundedGeometry(const QRect& twips);
    static QPoint boundedPosition(const QPoint& twips);

    // The file's bytes: a UTF-8 JSON object.
    QByteArray toJson() const;
    // The file's bytes, at most `maxBytes` of them: what does not fit goes, the back
    // and forward lists first (the largest first), then the windows with the longest
    // addresses. What was left out is counted in `dropped` (windows, lists).
    QByteArray toJson(qint64 maxBytes, int* droppedWindows = nullptr, int* droppedHistories = nullptr) const;
    // Nothing when the bytes are not a session file of this program: not UTF-8, not
    // JSON, another format or version, a field missing or of the wrong kind.
    static std::optional<SessionData> fromJson(QByteArrayView bytes);
};

class SessionStore : public QObject
{
    Q_OBJECT
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    static constexpr int MinWriteIntervalMs = 1000;
    // Larger files are neither read nor written: the writer leaves out what does not fit.
    static constexpr qint64 MaxFileBytes = 8 << 20;

    // `folder` is the program folder. Without a clock, the system's monotonic one.
    explicit SessionStore(const QString& folder, Clock clock = {}, QObject* parent = nullptr);

    static QString fileName() { return QStringLiteral("Sitzung.json"); }
    QString path() const { return m_path; }

    enum class LoadStatus { Missing, Loaded, Damaged, Unreadable };
    struct [[nodiscard]] LoadResult
    {
        LoadStatus status = LoadStatus::Missing;
        QString error; // German, for Damaged and Unreadable
    };
    // Reads the file. Anything but Loaded leaves the defaults (no windows, both
    // settings off); a damaged file is replaced by the first write.
    LoadResult load();

    // What was read: the last session was still running when its program ended.
    bool lastSessionRunning() const { return m_lastRunning; }

    bool RestoreLastSession() const { return m_data.restoreLastSession; }
    void setRestoreLastSession(bool on);
    bool TabbedView() const { return m_data.tabbedView; }
    void setTabbedView(bool on);
    const QList<SessionWindow>& windows() const { return m_data.windows; }
    int activeWindow() const { return m_data.active; }
    std::optional<QPoint> framePosition() const { return m_data.framePosition; }
    void setFramePosition(const QPoint& twips);
    // The open windows as they are now; a change schedules a write.
    void setWindows(const QList<SessionWindow>& windows, int active);

    const SessionData& data() const { return m_data; }

    // Marks the session running and writes the file at once. From now on every change
    // is written, throttled.
    FileResult begin();
    // Clears the running flag and writes the file at once; nothing is written after.
    FileResult end();
    // Writes a change that waits at once; the session stays running (the program may
    // be gone before the wait is over: a logout, a display that went away).
    FileResult flush();
    bool isRunning() const { return m_begun && !m_ended; }
    // The last write failed (and was reported by whoever asked for it).
    bool writeFailing() const { return m_failing; }

    // A change waits to be written; it will be in `pendingDelayMs()` ms.
    bool writePending() const { return m_timer.isActive(); }
    int pendingDelayMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }
    // What the timer calls: writes a pending change once a second has passed since the
    // last write, else waits for the rest of that second.
    void writeDue();

Q_SIGNALS:
    // A write while running failed. Said once until a write succeeds again; the
    // change is written again with the next one, and at the end.
    void writeFailed(const QString& error);

private:
    void changed();
    void schedule();
    FileResult write();

    QString m_path;
    Clock m_clock;
    SessionData m_data;
    bool m_lastRunning = false;
    bool m_begun = false;
    bool m_ended = false;
    bool m_dirty = false;
    bool m_failing = false;
    bool m_toldTooLarge = false;
    std::optional<qint64> m_lastWrite;
    QTimer m_timer;
};
