/*
 * Answers searches from a folded copy of the bookmarks' texts rather than from the bookmarks.
 * build() puts each bookmark's texts in a byte buffer or a UTF-16 buffer, or lists the bookmark
 * for direct comparison. find() folds the needle the same way, scans each buffer once and turns
 * the marked entries into one bit array per folder. Entry numbers run on across folders, and
 * m_firstOfFolder converts them to places within a folder. find() and prepare() ask current()
 * first, since those numbers fit only the folders they were built from.
 */
#include "archive/archivefilter.h"

#include "core/codepage.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// For every UTF-16 unit: the Windows-1252 byte of its case-folded form, 0 where there
// is none (a surrogate, a folded character outside the code page, NUL itself).
const std::array<quint8, 65536>& narrowFold()
{
    // Built once, on the first call: byteOf reverses the code page, then each unit takes the byte
    // of its folded form. "Ä" (0xC4) folds to "ä", so both get 0xE4; "µ" (0xB5) folds to U+03BC,
    // which has no byte, so a text with it goes to the wide buffer.
    static const std::array<quint8, 65536> table = [] {
        std::vector<quint8> byteOf(65536, 0);
        for (int b = 1; b < 256; ++b) {
            const char c = char(b);
            const QString u = codepage::decode(QByteArrayView(&c, 1));
            if (u.size() == 1)
                byteOf[u.at(0).unicode()] = quint8(b);
        }
        std::array<quint8, 65536> t{};
        for (int c = 1; c < 65536; ++c) {
            if (QChar::isSurrogate(char32_t(c)))
                continue;
            const char32_t f = QChar::toCaseFolded(char32_t(c));
            if (f < 65536)
                t[size_t(c)] = byteOf[f];
        }
        return t;
    }();
    return table;
}

// Appends the folded text as bytes; false, `out` as it was, when a character has none.
bool appendNarrow(QStringView text, QByteArray& out)
{
    const auto& table = narrowFold();
    const qsizetype was = out.size();
    out.resize(was + text.size());
    // Taken after the resize, which may move the buffer.
    char* d = out.data() + was;
    for (QChar c : text) {
        const quint8 b = table[c.unicode()];
        if (!b) {
            out.truncate(was);
            return false;
        }
        *d++ = char(b);
    }
    return true;
}

// The text folded code point by code point, as the case-insensitive comparison folds it.
void appendWide(QStringView text, QString& out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            out += QChar::fromUcs4(f);
            ++i;
        } else {
            // A surrogate without its partner also comes here and stays as it is.
            out += QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
        }
    }
}

bool holdsNul(QStringView text)
{
    return text.contains(QChar(u'\0'));
}

// Marks the entries of `block` in which `hay` holds the needle; `find(from)` gives the
// next place at or after `from`, or -1.
template <typename Find>
void mark(const std::vector<quint32>& start, const std::vector<quint32>& entry, qsizetype size, Find&& find,
          std::vector<char>& hits)
{
    if (entry.empty())
        return;
    // Hits come in ascending order, so k only moves forward. With starts 0, 12, 30 a hit at 15
    // moves k to 1, marks entry[1] and resumes at 30. A needle without NUL cannot run from one
    // text into the next, because a NUL ends each.
    size_t k = 0;
    qsizetype from = 0;
    while (from < size) {
        const qsizetype at = find(from);
        if (at < 0)
            return;
        while (start[k + 1] <= quint32(at))
            ++k;
        hits[entry[k]] = 1;
        from = qsizetype(start[k + 1]); // the entry is found; on to the next one
    }
}

} // namespace

bool ArchiveFilter::current(const ThemaCollection& folders, quint64 revision) const
{
    // The size check comes before the loop, which reads m_firstOfFolder[f + 1] for each folder.
    if (!m_built || m_folders != &folders || m_revision != revision ||
        m_firstOfFolder.size() != size_t(folders.Count()) + 1)
        return false;
    size_t f = 0;
    for (const auto& t : folders) {
        const auto col = t->colBookmark();
        if (m_firstOfFolder[f + 1] - m_firstOfFolder[f] != quint32(col ? col->Count() : 0))
            return false;
        ++f;
    }
    return true;
}

bool ArchiveFilter::matches(const Thema& folder, QStringView text)
{
    return folder.DirName().contains(text, Qt::CaseInsensitive);
}

// find() uses this directly for the entries in m_plain, so the buffer search must give the same
// answers as this comparison.
bool ArchiveFilter::matches(const Bookmark& bookmark, QStringView text)
{
    return bookmark.Titel().contains(text, Qt::CaseInsensitive) ||
           bookmark.Url().contains(text, Qt::CaseInsensitive) ||
           bookmark.Info().contains(text, Qt::CaseInsensitive);
}

void ArchiveFilter::clear()
{
    // With this false, current() refuses before it looks at the other members.
    m_built = false;
    m_folders = nullptr;
    m_narrow = QByteArray();
    m_wide = QString();
    m_narrowBlock = {};
    m_wideBlock = {};
    m_plain = {};
    m_firstOfFolder = {};
}

void ArchiveFilter::build(const Book& book)
{
    clear();
    const auto folders = book.colThema();
    m_folders = folders.get();
    m_revision = book.revision();
    m_built = true;
    if (!folders)
        return;
    // The first pass only counts. Folders with 3, 0 and 2 bookmarks give 0, 3, 3, 5; a folder
    // without a collection counts as empty.
    quint32 count = 0;
    m_firstOfFolder.reserve(size_t(folders->Count()) + 1);
    for (const auto& t : *folders) {
        m_firstOfFolder.push_back(count);
        if (const auto col = t->colBookmark())
            count += quint32(col->Count());
    }
    m_firstOfFolder.push_back(count);
    m_narrowBlock.start.reserve(count + 1);
    m_narrowBlock.entry.reserve(count);

    quint32 e = 0;
    for (const auto& t : *folders) {
        const auto col = t->colBookmark();
        if (!col)
            continue;
        for (const auto& b : *col) {
            const QString texts[3] = {b->Titel(), b->Url(), b->Info()};
            // The number is taken before the entry is sorted into a store, so numbering stays in
            // step with m_firstOfFolder.
            const quint32 n = e++;
            if (holdsNul(texts[0]) || holdsNul(texts[1]) || holdsNul(texts[2])) {
                m_plain.push_back(n);
                continue;
            }
            const qsizetype was = m_narrow.size();
            bool narrow = true;
            for (const QString& s : texts) {
                if (!appendNarrow(s, m_narrow)) {
                    narrow = false;
                    break;
                }
                m_narrow.append('\0');
            }
            if (narrow) {
                m_narrowBlock.start.push_back(quint32(was));
                m_narrowBlock.entry.push_back(n);
                continue;
            }
            // The title may already have been appended when the address fails to fit, so the whole
            // entry is taken back before it goes to the wide buffer.
            m_narrow.truncate(was);
            m_wideBlock.start.push_back(quint32(m_wide.size()));
            m_wideBlock.entry.push_back(n);
            for (const QString& s : texts) {
                appendWide(s, m_wide);
                m_wide += QChar(u'\0');
            }
        }
    }
    // The closing ends let mark() read start[k + 1] for the last entry too.
    m_narrowBlock.start.push_back(quint32(m_narrow.size()));
    m_wideBlock.start.push_back(quint32(m_wide.size()));
}

void ArchiveFilter::prepare(const Book& book)
{
    const auto folders = book.colThema();
    if (folders && !current(*folders, book.revision()))
        build(book);
}

ArchiveMatch ArchiveFilter::find(const Book& book, QStringView text)
{
    ArchiveMatch out;
    const auto folders = book.colThema();
    if (!folders)
        return out;
    if (!current(*folders, book.revision()))
        build(book);

    // After build() the list holds at least the closing count, so back() is valid even with no
    // folder in the collection.
    const quint32 total = m_firstOfFolder.back();
    std::vector<char> hits(total, text.isEmpty() ? 1 : 0);
    if (!text.isEmpty()) {
        QString wideNeedle;
        appendWide(text, wideNeedle);
        // Entries in the two buffers hold no NUL of their own, so a needle with one can match only
        // entries in m_plain.
        if (!holdsNul(text)) {
            QByteArray narrowNeedle;
            // A needle with a character that has no byte cannot occur in the narrow texts, so that
            // buffer is skipped. The wide one is searched either way, as its entries may hold
            // plain words too.
            if (appendNarrow(text, narrowNeedle)) {
                const char* hay = m_narrow.constData();
                const qsizetype size = m_narrow.size();
                mark(
                    m_narrowBlock.start, m_narrowBlock.entry, size,
                    [&](qsizetype from) -> qsizetype {
                        // The search goes by length, since the buffer is full of NULs.
                        const void* at = memmem(hay + from, size_t(size - from), narrowNeedle.constData(),
                                                size_t(narrowNeedle.size()));
                        return at ? static_cast<const char*>(at) - hay : -1;
                    },
                    hits);
            }
            const QStringView hay(m_wide);
            // Both sides are folded already, so an exact comparison is enough.
            mark(
                m_wideBlock.start, m_wideBlock.entry, hay.size(),
                [&](qsizetype from) { return hay.indexOf(wideNeedle, from); }, hits);
        }
        if (!m_plain.empty()) {
            // Few, if any: read from the bookmarks themselves.
            size_t f = 0;
            for (const quint32 n : m_plain) {
                // m_plain is ascending, so f never goes back, and empty folders are stepped over.
                // With 0, 3, 3, 5 entry 4 gives f = 2: the third folder's second bookmark, as
                // Item() counts from 1.
                while (m_firstOfFolder[f + 1] <= n)
                    ++f;
                const auto col = folders->Item(int(f) + 1)->colBookmark();
                hits[n] = matches(*col->Item(int(n - m_firstOfFolder[f]) + 1), text);
            }
        }
    }

    out.folders.reserve(folders->Count());
    size_t f = 0;
    for (const auto& t : *folders) {
        ArchiveMatch::Folder m;
        m.name = matches(*t, text);
        const quint32 first = m_firstOfFolder[f], end = m_firstOfFolder[f + 1];
        // The new bits start cleared; only hits are set below.
        m.bookmarks.resize(qsizetype(end - first));
        for (quint32 n = first; n < end; ++n) {
            if (hits[n]) {
                m.bookmarks.setBit(qsizetype(n - first));
                ++m.hits;
            }
        }
        out.folders.append(std::move(m));
        ++f;
    }
    return out;
}
