#include "settings/sessionstore.h"

#include "core/filestore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFormat = u"Tamarex Sitzung"_s;
// fromJson accepts exactly this number, so raising it makes load report files written before as
// damaged.
constexpr int kVersion = 1;
// Far beyond any screen, small enough for every conversion to pixels.
constexpr double kGeometryLimit = 10'000'000;

// A steady clock, since a change of the system time would otherwise stretch or shorten the
// interval between writes.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A JSON number that is a whole number within [lo, hi].
std::optional<int> wholeNumber(const QJsonValue& v, double lo, double hi)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is tested in a form that NaN fails too, and it comes before the conversion because
    // an out-of-range double must not become an int. 2.0 gives 2; 2.5 is refused by the floor
    // test.
    if (!(d >= lo && d <= hi) || std::floor(d) != d)
        return std::nullopt;
    return int(d);
}

std::optional<bool> boolean(const QJsonValue& v)
{
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<SessionWindow> windowFrom(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue address = o.value(u"address"_s);
    const std::optional<int> state = wholeNumber(o.value(u"state"_s), 0, 2);
    const std::optional<int> left = wholeNumber(o.value(u"left"_s), -kGeometryLimit, kGeometryLimit);
    const std::optional<int> top = wholeNumber(o.value(u"top"_s), -kGeometryLimit, kGeometryLimit);
    const std::optional<int> width = wholeNumber(o.value(u"width"_s), 0, kGeometryLimit);
    const std::optional<int> height = wholeNumber(o.value(u"height"_s), 0, kGeometryLimit);
    if (!address.isString() || !state || !left || !top || !width || !height)
        return std::nullopt;
    // Older files have no list; one that is there must be intact.
    QByteArray history;
    if (const QJsonValue h = o.value(u"history"_s); !h.isUndefined()) {
        if (!h.isString())
            return std::nullopt;
        auto decoded =
            QByteArray::fromBase64Encoding(h.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        history = *decoded;
    }
    // A size the file may hold is not one a window can be drawn at.
    return SessionWindow{address.toString(), *state,
                         SessionData::boundedGeometry(QRect(*left, *top, *width, *height)), history};
}

QJsonObject windowJson(const SessionWindow& w)
{
    QJsonObject o{{u"address"_s, w.address},        {u"state"_s, w.state},
                  {u"left"_s, w.geometry.x()},      {u"top"_s, w.geometry.y()},
                  {u"width"_s, w.geometry.width()}, {u"height"_s, w.geometry.height()}};
    if (!w.history.isEmpty())
        o.insert(u"history"_s, QString::fromLatin1(w.history.toBase64()));
    return o;
}

} // namespace

QRect SessionData::boundedGeometry(const QRect& g)
{
    return QRect(qBound(-MaxExtent, g.x(), MaxExtent), qBound(-MaxExtent, g.y(), MaxExtent),
                 qBound(0, g.width(), MaxExtent), qBound(0, g.height(), MaxExtent));
}

QPoint SessionData::boundedPosition(const QPoint& p)
{
    return QPoint(qBound(-MaxExtent, p.x(), MaxExtent), qBound(-MaxExtent, p.y(), MaxExtent));
}

QByteArray SessionData::toJson() const
{
    QJsonArray list;
    for (const SessionWindow& w : windows)
        list.append(windowJson(w));
    QJsonObject root{{u"format"_s, kFormat},        {u"version"_s, kVersion},
                     {u"running"_s, running},       {u"restoreLastSession"_s, restoreLastSession},
                     {u"tabbedView"_s, tabbedView}, {u"active"_s, active},
                     {u"windows"_s, list}};
    if (framePosition)
        root.insert(u"frame"_s, QJsonObject{{u"left"_s, framePosition->x()}, {u"top"_s, framePosition->y()}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray SessionData::toJson(qint64 maxBytes, int* droppedWindows, int* droppedHistories) const
{
    if (droppedWindows)
        *droppedWindows = 0;
    if (droppedHistories)
        *droppedHistories = 0;
    QByteArray bytes = toJson();
    if (bytes.size() <= maxBytes)
        return bytes;
    SessionData fit = *this;
    // Largest first, so that as little as possible goes.
    const auto largest = [&fit](auto size) {
        qsizetype at = -1;
        qsizetype most = 0;
        for (qsizetype i = 0; i < fit.windows.size(); ++i) {
            if (size(fit.windows[i]) > most) {
                most = size(fit.windows[i]);
                at = i;
            }
        }
        return at;
    };
    while (bytes.size() > maxBytes) {
        const qsizetype h = largest([](const SessionWindow& w) { return w.history.size(); });
        if (h >= 0) {
            fit.windows[h].history.clear();
            if (droppedHistories)
                ++*droppedHistories;
        } else {
            const qsizetype a = largest([](const SessionWindow& w) { return w.address.size() + 1; });
            if (a < 0)
                break; // nothing left to leave out
            fit.windows.removeAt(a);
            if (fit.active == a)
                fit.active = -1;
            else if (fit.active > a)
                --fit.active;
            if (droppedWindows)
                ++*droppedWindows;
        }
        bytes = fit.toJson();
    }
    return bytes;
}

std::optional<SessionData> SessionData::fromJson(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The JSON reader would take broken UTF-8 as replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(u"format"_s) != QJsonValue(kFormat) ||
        wholeNumber(root.value(u"version"_s), 0, 1e9) != kVersion)
        return std::nullopt;

    SessionData out;
    const std::optional<bool> running = boolean(root.value(u"running"_s));
    const std::optional<bool> restore = boolean(root.value(u"restoreLastSession"_s));
    const std::optional<bool> tabbed = boolean(root.value(u"tabbedView"_s));
    const QJsonValue list = root.value(u"windows"_s);
    if (!running || !restore || !tabbed || !list.isArray())
        return std::nullopt;
    for (const QJsonValue& v : list.toArray()) {
        const std::optional<SessionWindow> w = windowFrom(v);
        if (!w)
            return std::nullopt;
        out.windows << *w;
    }
    const std::optional<int> active =
        wholeNumber(root.value(u"active"_s), -1, double(out.windows.size()) - 1);
    if (!active)
        return std::nullopt;
    if (const QJsonValue frame = root.value(u"frame"_s); !frame.isUndefined()) {
        const std::optional<int> left =
            frame.isObject() ? wholeNumber(frame[u"left"_s], -kGeometryLimit, kGeometryLimit) : std::nullopt;
        const std::optional<int> top =
            frame.isObject() ? wholeNumber(frame[u"top"_s], -kGeometryLimit, kGeometryLimit) : std::nullopt;
        if (!left || !top)
            return std::nullopt;
        out.framePosition = boundedPosition(QPoint(*left, *top));
    }
    out.running = *running;
    out.restoreLastSession = *restore;
    out.tabbedView = *tabbed;
    out.active = *active;
    return out;
}

// A caller may pass its own clock to control the waiting; an empty one is replaced by the steady
// clock.
SessionStore::SessionStore(const QString& folder, Clock clock, QObject* parent)
    : QObject(parent), m_path(QDir(folder).filePath(fileName())), m_clock(clock ? std::move(clock) : steadyMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SessionStore::writeDue);
}

SessionStore::LoadResult SessionStore::load()
{
    // One byte more than allowed is requested so that an oversized file shows itself: exactly
    // MaxFileBytes is still parsed, one more counts as damaged.
    const filestore::ReadResult read = filestore::read(m_path, MaxFileBytes + 1);
    if (!read.result)
        return {LoadStatus::Unreadable, read.result.error};
    if (!read.exists)
        return {LoadStatus::Missing, QString()};
    const std::optional<SessionData> data =
        read.data.size() > MaxFileBytes ? std::nullopt : SessionData::fromJson(read.data);
    if (!data)
        return {LoadStatus::Damaged,
                u"%1 ist keine Sitzung dieses Programms; sie wird nicht verwendet."_s.arg(
                    QDir::toNativeSeparators(m_path))};
    m_data = *data;
    // The flag from the file is kept aside as the record of the last run, then cleared in memory
    // because this run has not begun. When loading fails, both members stay as they were.
    m_lastRunning = data->running;
    m_data.running = false;
    return {LoadStatus::Loaded, QString()};
}

void SessionStore::setRestoreLastSession(bool on)
{
    if (m_data.restoreLastSession == on)
        return;
    m_data.restoreLastSession = on;
    changed();
}

void SessionStore::setTabbedView(bool on)
{
    if (m_data.tabbedView == on)
        return;
    m_data.tabbedView = on;
    changed();
}

void SessionStore::setWindows(const QList<SessionWindow>& given, int active)
{
    // Held to what the reader takes, so that what is written is read back as it was.
    QList<SessionWindow> windows = given;
    for (SessionWindow& w : windows)
        w.geometry = SessionData::boundedGeometry(w.geometry);
    if (active < -1 || active >= windows.size())
        active = -1;
    if (m_data.windows == windows && m_data.active == active)
        return;
    m_data.windows = windows;
    m_data.active = active;
    changed();
}

void SessionStore::setFramePosition(const QPoint& twips)
{
    const QPoint p = SessionData::boundedPosition(twips);
    if (m_data.framePosition == p)
        return;
    m_data.framePosition = p;
    changed();
}

// Written at once and not through the timer: if the program dies from here on, the file still says
// running.
FileResult SessionStore::begin()
{
    m_begun = true;
    m_ended = false;
    m_data.running = true;
    m_timer.stop();
    return write();
}

FileResult SessionStore::end()
{
    // Without a begin, or on a second call, there is nothing to close and the file is left alone.
    if (!m_begun || m_ended)
        return FileResult::success();
    m_ended = true;
    m_timer.stop();
    m_data.running = false;
    return write();
}

FileResult SessionStore::flush()
{
    if (!isRunning() || !m_dirty)
        return FileResult::success();
    m_timer.stop();
    return write();
}

void SessionStore::changed()
{
    m_dirty = true;
    schedule();
}

void SessionStore::schedule()
{
    // A timer already under way also covers later changes. Restarting it would let a steady stream
    // of changes put off the write again and again.
    if (!isRunning() || !m_dirty || m_timer.isActive())
        return;
    qint64 wait = 0;
    // If the last write was 300 ms ago, the wait is the interval less 300. The lower bound makes
    // an overdue write start at once, the upper one limits the wait should the clock run
    // backwards.
    if (m_lastWrite)
        wait = qBound(qint64(0), *m_lastWrite + MinWriteIntervalMs - m_clock(), qint64(MinWriteIntervalMs));
    m_timer.start(int(wait));
}

void SessionStore::writeDue()
{
    if (!isRunning() || !m_dirty)
        return;
    // A timer may fire a little early, and the clock decides.
    if (m_lastWrite && m_clock() - *m_lastWrite < MinWriteIntervalMs) {
        m_timer.stop();
        schedule();
        return;
    }
    m_timer.stop();
    // Read before write, which overwrites the flag. Only the first failure in a row is signalled;
    // a successful write clears the flag, so a later failure is told again.
    const bool toldBefore = m_failing;
    const FileResult written = write();
    if (!written && !toldBefore)
        Q_EMIT writeFailed(written.error);
}

FileResult SessionStore::write()
{
    m_lastWrite = m_clock();
    m_dirty = false;
    int droppedWindows = 0;
    int droppedHistories = 0;
    const QByteArray bytes = m_data.toJson(MaxFileBytes, &droppedWindows, &droppedHistories);
    // Only a window whose address alone is megabytes long comes near it; said once a run.
    if (droppedWindows + droppedHistories > 0 && !m_toldTooLarge) {
        m_toldTooLarge = true;
        std::fprintf(stderr, "tamarex: %s\n",
                     qPrintable(u"Die Sitzung ist zu groß für %1: %2 Fenster und %3 Verläufe werden nicht "
                                u"gespeichert."_s.arg(QDir::toNativeSeparators(m_path))
                                    .arg(droppedWindows)
                                    .arg(droppedHistories)));
    }
    const FileResult written = filestore::replace(m_path, bytes);
    m_failing = !written.ok;
    if (!written)
        m_dirty = true; // written again with the next change, or at the end
    return written;
}
