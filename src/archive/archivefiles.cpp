#include "archive/archivefiles.h"

#include "archive/thema.h"
#include "core/codepage.h"
#include "core/fixedrecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace archivefiles {
namespace {

bool blank(char c)
{
    return c == ' ' || c == '\0';
}

} // namespace

// Trimming the bytes first spares decoding the padding, which is most of every field.
QByteArrayView fieldBody(QByteArrayView rec, qsizetype offset, qsizetype width)
{
    const char* p = rec.data() + offset;
    qsizetype e = width;
    // The padding is read sixteen, then eight bytes at a time.
#if defined(__SSE2__)
    const __m128i spaces = _mm_set1_epi8(' ');
    while (e >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e - 16));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, spaces)) != 0xFFFF)
            break;
        e -= 16;
    }
#endif
    static constexpr char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (e >= 8 && memcmp(p + e - 8, kSpaces, 8) == 0)
        e -= 8;
    while (e > 0 && blank(p[e - 1]))
        --e;
    qsizetype b = 0;
    while (b < e && blank(p[b]))
        ++b;
    return QByteArrayView(p + b, e - b);
}

QString decodeField(QByteArrayView rec, qsizetype offset, qsizetype width)
{
    const QByteArrayView body = fieldBody(rec, offset, width);
    if (body.isEmpty())
        return {};
    if (!memchr(body.data(), '\0', size_t(body.size())))
        return codepage::decode(body);
    QByteArray copy = body.toByteArray();
    copy.replace('\0', ' ');
    return codepage::decode(copy);
}

namespace {

// Hands out unique positive 16-bit numbers for the records of one file.
class Numbering
{
public:
    Numbering() : m_used(size_t(MaxRecords) + 1, false) {}

    int take(qint64 stored, int position)
    {
        int n = 0;
        if (stored >= 1 && stored <= MaxRecords && !m_used[stored])
            n = int(stored);
        else if (position <= MaxRecords && !m_used[position])
            n = position;
        else {
            while (m_used[m_free])
                ++m_free;
            n = m_free;
        }
        m_used[n] = true;
        m_max = qMax(m_max, n);
        return n;
    }
    int max() const { return m_max; }

private:
    std::vector<bool> m_used;
    int m_free = 1;
    int m_max = 0;
};

qsizetype recordCount(QByteArrayView data, qsizetype size)
{
    return qMin<qsizetype>(data.size() / size, MaxRecords);
}

} // namespace

QString indexFileName()
{
    return u"Book.bkm"_s;
}

QString safeFileName(const QString& fileName)
{
    QString name = fileName;
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // A drive prefix such as "C:" is a directory part as well.
    if (name.size() >= 2 && name[1] == u':')
        name = name.mid(2);
    static const QString suffix = u".bkm"_s;
    if (name.size() <= suffix.size() || !name.endsWith(suffix))
        return {};
    for (qsizetype i = 0; i < name.size() - suffix.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return {};
    }
    return name;
}

QString folderFilePath(const QString& appPath, const QString& fileName)
{
    const QString name = safeFileName(fileName);
    return name.isEmpty() ? QString() : QDir(appPath).filePath(name);
}

filestore::ReadResult readRecordFile(const QString& path, qsizetype recordSize)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() / recordSize > MaxRecords) {
        filestore::ReadResult r;
        r.exists = true;
        r.result = FileResult::failure(
            u"Die Datei \u201E%1\u201C ist beschädigt: sie enthält mehr als %2 Einträge."_s.arg(
                QDir::toNativeSeparators(path), QString::number(MaxRecords)));
        return r;
    }
    auto r = filestore::read(path);
    if (r.data.size() / recordSize > MaxRecords) // grown since it was looked at
        return readRecordFile(path, recordSize);
    return r;
}

QList<IndexEntry> parseIndex(QByteArrayView data)
{
    const qsizetype n = recordCount(data, IndexRecordSize);
    QList<IndexEntry> out;
    out.reserve(n);
    Numbering numbers;
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArrayView rec = data.sliced(i * IndexRecordSize, IndexRecordSize);
        RecordReader r(rec);
        IndexEntry e;
        e.sequenz = r.int32();
        e.nr = numbers.take(r.int32(), int(i + 1));
        e.dirName = decodeField(rec, 8, DirNameWidth);
        e.fileName = decodeField(rec, 8 + DirNameWidth, FileNameWidth);
        out.append(std::move(e));
    }
    return out;
}

std::shared_ptr<BookmarkCollection> parseFolder(QByteArrayView data, qint32 folderNr, int* maxNr)
{
    const qsizetype n = recordCount(data, FolderRecordSize);
    auto out = std::make_shared<BookmarkCollection>();
    out->reserve(int(n));
    // One allocation for all the file's bookmarks; each item shares ownership of it.
    // A folder file holds thousands of them, and it saves as many allocations.
    const auto block = std::make_shared<std::vector<Bookmark>>(size_t(n));
    Numbering numbers;
    out->setKeyPrefix(u">"_s + QString::number(folderNr) + u"|"_s);

    // The bookmarks keep their texts undecoded, trimmed and packed one after another in
    // one buffer for the file: a fraction of the file's size, as most of it is padding.
    static constexpr qsizetype kOffsets[3] = {2, 2 + TitelWidth, 2 + TitelWidth + UrlWidth};
    static constexpr qsizetype kWidths[3] = {TitelWidth, UrlWidth, InfoWidth};
    std::vector<QByteArrayView> bodies(size_t(n) * 3);
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArrayView rec = data.sliced(i * FolderRecordSize, FolderRecordSize);
        for (int f = 0; f < 3; ++f) {
            const QByteArrayView body = fieldBody(rec, kOffsets[f], kWidths[f]);
            bodies[size_t(i * 3 + f)] = body;
            total += body.size();
        }
    }
    QByteArray texts(total, Qt::Uninitialized);
    char* d = texts.data();
    for (const QByteArrayView& body : bodies) {
        memcpy(d, body.data(), size_t(body.size()));
        // A NUL inside a text reads as a space.
        for (char* nul = d; (nul = static_cast<char*>(memchr(nul, '\0', size_t(d + body.size() - nul))));)
            *nul++ = ' ';
        d += body.size();
    }

    qsizetype at = 0;
    for (qsizetype i = 0; i < n; ++i) {
        RecordReader r(data.sliced(i * FolderRecordSize, FolderRecordSize));
        Bookmark& b = (*block)[size_t(i)];
        b.setNr(qint16(numbers.take(r.int16(), int(i + 1))));
        const auto* len = &bodies[size_t(i * 3)];
        b.setPackedTexts(texts, at, quint16(len[0].size()), quint16(len[1].size()), quint16(len[2].size()));
        at += len[0].size() + len[1].size() + len[2].size();
        out->AddNumbered(std::shared_ptr<Bookmark>(block, &b), b.Nr());
    }
    if (maxNr)
        *maxNr = numbers.max();
    return out;
}

QByteArray encodeFolder(const BookmarkCollection& bookmarks)
{
    RecordWriter w(bookmarks.Count() * FolderRecordSize);
    qint16 pos = 0;
    // The bookmarks a few places ahead are fetched while this one is encoded: their
    // objects first, then, once those are at hand, their texts.
    constexpr int kObjectsAhead = 8;
    constexpr int kTextsAhead = 4;
    int at = 0;
    for (const auto& b : bookmarks) {
        ++at;
#if defined(__GNUC__)
        if (const Bookmark* ahead = bookmarks.at(at + kObjectsAhead))
            __builtin_prefetch(ahead);
#endif
        if (const Bookmark* ahead = bookmarks.at(at + kTextsAhead))
            ahead->prefetchTexts();
        w.putInt16(++pos);
        w.putText(b->Titel(), TitelWidth);
        w.putText(b->Url(), UrlWidth);
        w.putText(b->Info(), InfoWidth);
    }
    return w.bytes();
}

QByteArray encodeIndex(const Collection<Thema>* folders)
{
    if (!folders)
        return {};
    RecordWriter w(folders->Count() * IndexRecordSize);
    qint32 pos = 0;
    for (const auto& t : *folders) {
        w.putInt32(t->Sequenz());
        w.putInt32(++pos);
        w.putText(t->DirName(), DirNameWidth);
        w.putText(t->FileName(), FileNameWidth);
    }
    return w.bytes();
}

} // namespace archivefiles
