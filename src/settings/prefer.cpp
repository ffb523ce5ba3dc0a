#include "settings/prefer.h"

#include "core/filestore.h"
#include "core/fixedrecord.h"
#include "core/sitesettings.h"
#include "core/storableaddress.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;
constexpr qint16 boolField(bool b)
{
    return b ? kTrue : kFalse;
}
constexpr qsizetype kMailClientOffset = 414;
} // namespace

Prefer::Prefer(QString appPath, QString lizenzPath)
    : m_appPath(std::move(appPath)), m_lizenzPath(std::move(lizenzPath))
{
}

namespace {
// What cannot be encoded either is kept as given; the code page then shows where.
QString storable(const QString& address)
{
    QString stored = codepage::storableAddress(address);
    return stored.isEmpty() ? address : stored;
}
} // namespace

void Prefer::setSearchEngine(const QString& v)
{
    m_searchEngine = storable(v);
}

void Prefer::setHomeUrl(const QString& v)
{
    m_homeUrl = storable(v);
}

QString Prefer::filePath() const
{
    return QDir(m_appPath).filePath(u"Pref.mbp"_s);
}

QByteArray Prefer::toRecord() const
{
    RecordWriter w(RecordSize);
    w.putInt16(-1);
    w.putInt16(boolField(m_startBrowser));
    w.putInt16(m_historyRows);
    w.putInt16(m_mdiWidth);
    w.putInt16(m_mdiHeight);
    w.putInt16(m_mdiState);
    w.putInt16(m_statusBar);
    w.putText(m_homeUrl, TextWidth);
    w.putText(m_searchEngine, TextWidth);
    w.putText(m_mailClient, TextWidth);
    w.putInt16(boolField(m_toolbar));
    w.putInt16(boolField(m_adresszeile));
    Q_ASSERT(w.size() == RecordSize);
    return w.bytes();
}

bool Prefer::fromRecord(const QByteArray& rec)
{
    // A short file reads as if the missing bytes were NUL: the cleared record.
    RecordReader r(rec, '\0');
    if (r.int16() != -1)
        return false;
    if (rec.size() <= kMailClientOffset || rec[kMailClientOffset] == '\0')
        return false;

    // A stored boolean is any non-zero value; true is -1 in memory as on disk.
    m_startBrowser = r.int16() != 0;
    m_historyRows = r.int16();
    m_mdiWidth = r.int16();
    m_mdiHeight = r.int16();
    m_mdiState = r.int16();
    m_statusBar = r.int16();
    m_homeUrl = fixedrecord::trimSpaces(r.text(TextWidth));
    m_searchEngine = fixedrecord::trimSpaces(r.text(TextWidth));
    m_mailClient = fixedrecord::trimSpaces(r.text(TextWidth));
    m_toolbar = r.int16() != 0;
    m_adresszeile = r.int16() != 0;
    return true;
}

void Prefer::setDefaults()
{
    // The program folder may lie below a user name the code page cannot hold.
    setHomeUrl(m_lizenzPath);
    setSearchEngine(sitesettings::defaultSearchEngine());
    m_historyRows = 50;
    m_mdiHeight = 7200;
    m_mdiWidth = 9600;
    m_mdiState = 0;
    m_statusBar = 1;
    m_adresszeile = true;
    m_toolbar = true;
    m_mailClient.clear();
    m_startBrowser = true;
}

FileResult Prefer::SavePref()
{
    const QString path = filePath();
    // Everything behind the record belongs to someone else and is kept.
    const auto old = filestore::read(path);
    if (!old.result)
        return old.result;
    QByteArray content = toRecord();
    if (old.data.size() > RecordSize)
        content.append(old.data.constData() + RecordSize, old.data.size() - RecordSize);
    return filestore::replace(path, content);
}

FileResult Prefer::LoadPref()
{
    const auto file = filestore::read(filePath(), RecordSize);
    if (!file.result)
        return file.result;
    if (file.exists && fromRecord(file.data)) {
        // A default start page whose address is longer than the field (a program folder
        // deep below a name the code page cannot hold, percent-encoded) is stored cut,
        // as much as the field takes; read back, it is the whole address again.
        const QString wholeDefault = storable(m_lizenzPath);
        if (m_homeUrl.size() == TextWidth && wholeDefault.size() > TextWidth &&
            wholeDefault.startsWith(m_homeUrl))
            m_homeUrl = wholeDefault;
        return FileResult::success();
    }

    // Invalid or missing: start over with the defaults in a fresh 618-byte file. The
    // old file is replaced atomically instead of being deleted first.
    setDefaults();
    (void)filestore::replace(filePath(), toRecord()); // the next SavePref reports a folder that refuses it
    return FileResult::success();
}
