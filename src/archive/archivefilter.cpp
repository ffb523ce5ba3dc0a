/*
 * Answers text searches by scanning prepared blocks of folded text instead of the bookmarks
 * themselves. One fold table feeds both blocks, as bytes for the narrow one and as UTF-16 units
 * for the wide one, and the search text goes through the same folding, so a plain substring search
 * is enough. A search checks that the blocks still belong to the given folders, rebuilds them if
 * not, collects hits by running entry number and then splits those into one result per folder.
 * Entry numbers and folder offsets must follow the same walk order, or hits would land on the
 * wrong bookmarks.
 */
#include "archive/archivefilter.h"

#include "core/codepage.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The search's form of one UTF-16 unit: case-folded, without the accents its canonical
// decomposition adds (U+0300 to U+036F; a lone one of them goes), and "ß" as "ss", so
// that "strasse" finds "Straße" and "osterreich" "Österreich". At most three units.
struct Folded
{
    // Only the first `size` units count; a size of 0 means the character vanishes from the folded
    // text.
    char16_t unit[3] = {};
    quint8 size = 0;
};

bool isAccent(char32_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}

// Filled once, on the first call, and indexed by the UTF-16 unit. "Ö", for example, decomposes to
// "O" and U+0308; the accent is dropped and the "O" folded, which leaves the single unit "o".
const std::array<Folded, 65536>& foldTable()
{
    // Half a megabyte: built on the heap, not on the stack.
    static const std::unique_ptr<const std::array<Folded, 65536>> table = [] {
        auto t = std::make_unique<std::array<Folded, 65536>>();
        for (int c = 0; c < 65536; ++c) {
            Folded& f = (*t)[size_t(c)];
            const auto plain = [&] {
                f.unit[0] = char16_t(QChar::toCaseFolded(char32_t(c)));
                f.size = 1;
            };
            if (QChar::isSurrogate(char32_t(c))) {
                plain(); // folded with its partner as a pair
                continue;
            }
            if (isAccent(char32_t(c)))
                continue; // nothing left
            // Without a canonical decomposition there is no accent to strip, so case folding is
            // enough. "ß" folds to itself and "ẞ" to "ß", so the test on the folded unit catches
            // both.
            if (QChar::decompositionTag(char32_t(c)) != QChar::Canonical) {
                plain();
                if (f.unit[0] == u'ß') {
                    f.unit[0] = f.unit[1] = u's';
                    f.size = 2;
                }
                continue;
            }
            const char16_t self = char16_t(c);
            // Form D decomposes all the way, so a letter with two accents, such as "ế", comes
            // apart into its base letter and both marks in one step.
            const QString d = QString(QChar(self)).normalized(QString::NormalizationForm_D);
            QString kept;
            bool stripped = false;
            for (QChar u : d) {
                if (isAccent(u.unicode()))
                    stripped = true;
                else
                    kept += u;
            }
            if (!stripped) {
                plain(); // a decomposition without accents (Hangul, say) is left as it is
                continue;
            }
            QString out;
            for (QChar u : kept) {
                const char16_t l = char16_t(QChar::toCaseFolded(char32_t(u.unicode())));
                out += l == u'ß' ? u"ss"_s : QString(QChar(l));
            }
            // More units than `unit` can hold would overrun it, so such a character keeps its case
            // folding alone.
            if (out.size() > 3) {
                plain();
                continue;
            }
            for (qsizetype i = 0; i < out.size(); ++i)
                f.unit[i] = out.at(i).unicode();
            f.size = quint8(out.size());
        }
        return std::unique_ptr<const std::array<Folded, 65536>>(std::move(t));
    }();
    return *table;
}

// For every UTF-16 unit: its folded form as Windows-1252 bytes, the first in the low
// byte, a second (or 0) in the high one; 0 where a folded unit has no byte (a surrogate,
// a character outside the code page, NUL itself); kDropped where nothing is left.
constexpr quint16 kDropped = 0xFFFF;

// Inverts the code page first, from character to byte, and then sends every entry of the fold
// table through that inverse. Byte 0 is left out of the inverse because 0 there means "no byte".
const std::array<quint16, 65536>& narrowFold()
{
    static const std::array<quint16, 65536> table = [] {
        std::vector<quint8> byteOf(65536, 0);
        for (int b = 1; b < 256; ++b) {
            const char c = char(b);
            const QString u = codepage::decode(QByteArrayView(&c, 1));
            if (u.size() == 1)
                byteOf[u.at(0).unicode()] = quint8(b);
        }
        const auto& fold = foldTable();
        std::array<quint16, 65536> t{};
        for (int c = 1; c < 65536; ++c) {
            if (QChar::isSurrogate(char32_t(c)))
                continue;
            const Folded& f = fold[size_t(c)];
            if (f.size == 0) {
                t[size_t(c)] = kDropped;
            } else if (f.size == 1) {
                t[size_t(c)] = byteOf[f.unit[0]];
            } else if (f.size == 2 && byteOf[f.unit[0]] && byteOf[f.unit[1]]) {
                // "ß" becomes 0x7373, two "s" bytes. No pair can be mistaken for kDropped: byte
                // 0xFF is "ÿ", which itself folds to "y". A folded form of three units stays 0 and
                // so sends its text to the wide block.
                t[size_t(c)] = quint16(byteOf[f.unit[0]] | (byteOf[f.unit[1]] << 8));
            }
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
    // Room for the worst case of two bytes per unit, cut back to what was written at the end:
    // "Straße" reserves 12 bytes and keeps the 7 of "strasse".
    out.resize(was + 2 * text.size());
    char* const begin = out.data() + was;
    char* d = begin;
    for (QChar c : text) {
        const quint16 b = table[c.unicode()];
        if (!b) {
            out.truncate(was);
            return false;
        }
        if (b == kDropped)
            continue;
        *d++ = char(b & 0xFF);
        if (b >> 8)
            *d++ = char(b >> 8);
    }
    out.truncate(was + (d - begin));
    return true;
}

// The text folded as the search folds it; characters beyond the BMP by their case alone.
void appendWide(QStringView text, QString& out)
{
    const auto& table = foldTable();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            out += QChar::fromUcs4(f);
            // The low surrogate has been consumed with its partner; without this step it would be
            // appended a second time.
            ++i;
        } else {
            const Folded& f = table[c.unicode()];
            out.append(reinterpret_cast<const QChar*>(f.unit), f.size);
        }
    }
}

// NUL ends each text within the blocks, so a NUL in a bookmark's text or in the search text could
// not be told from that end mark.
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
    size_t k = 0;
    qsizetype from = 0;
    while (from < size) {
        const qsizetype at = find(from);
        if (at < 0)
            return;
        // Entry k covers start[k] up to start[k + 1]. With start {0, 12, 20} and entry {4, 7}, a
        // hit at 15 moves k to 1, marks entry 7 and continues at 20. Places only increase, so k
        // never has to go back. The extra last element, equal to `size`, ends this loop for a hit
        // in the last entry.
        while (start[k + 1] <= quint32(at))
            ++k;
        hits[entry[k]] = 1;
        from = qsizetype(start[k + 1]); // the entry is found; on to the next one
    }
}

} // namespace

// The stored folder pointer is only compared, never followed. The size test has to come before the
// loop, which reads one offset beyond each folder's own.
bool ArchiveFilter::current(const ThemaCollection& folders, quint64 revision) const
{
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

QString ArchiveFilter::fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendWide(text, out);
    return out;
}

bool ArchiveFilter::matches(const Thema& folder, QStringView text)
{
    return fold(folder.DirName()).contains(fold(text));
}

bool ArchiveFilter::matches(const Bookmark& bookmark, QStringView text)
{
    // The three texts are searched separately, so a match cannot begin in the title and end in the
    // address. The blocks get the same effect from their NUL marks.
    const QString needle = fold(text);
    return fold(bookmark.Titel()).contains(needle) || fold(bookmark.Url()).contains(needle) ||
           fold(bookmark.Info()).contains(needle);
}

// With m_built false, current() refuses the kept state, so the next search or prepare() builds
// anew.
void ArchiveFilter::clear()
{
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
    // Running totals give each folder its first entry number: folders with 3, 0 and 2 bookmarks
    // yield {0, 3, 3, 5}. A folder without a collection counts as empty but still gets its
    // element, which keeps the offsets in step with the folders.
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
            // The number is taken before the entry is sorted into a block or the plain list, so it
            // matches the totals above wherever the entry ends up.
            const quint32 n = e++;
            if (holdsNul(texts[0]) || holdsNul(texts[1]) || holdsNul(texts[2])) {
                m_plain.push_back(n);
                continue;
            }
            // appendNarrow() undoes only the text it fails on. This position allows the entry's
            // earlier texts and their NULs to be removed too, since an entry goes into one block
            // as a whole.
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
            m_narrow.truncate(was);
            m_wideBlock.start.push_back(quint32(m_wide.size()));
            m_wideBlock.entry.push_back(n);
            for (const QString& s : texts) {
                appendWide(s, m_wide);
                m_wide += QChar(u'\0');
            }
        }
    }
    // The closing offsets that mark() relies on to find the end of the last entry.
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

    const quint32 total = m_firstOfFolder.back();
    // An empty text marks every bookmark from the start and skips the searching below.
    std::vector<char> hits(total, text.isEmpty() ? 1 : 0);
    const QString wideNeedle = fold(text);
    if (!text.isEmpty()) {
        // A text with a NUL cannot occur in any block entry, as those hold none of their own, but
        // it could match an end mark. Only the plain entries are then looked at.
        if (!holdsNul(text)) {
            QByteArray narrowNeedle;
            // If a character of the search text has no byte, no narrow entry can contain it, and
            // that block is skipped.
            if (appendNarrow(text, narrowNeedle)) {
                const char* hay = m_narrow.constData();
                const qsizetype size = m_narrow.size();
                mark(
                    m_narrowBlock.start, m_narrowBlock.entry, size,
                    [&](qsizetype from) -> qsizetype {
                        const void* at = memmem(hay + from, size_t(size - from), narrowNeedle.constData(),
                                                size_t(narrowNeedle.size()));
                        return at ? static_cast<const char*>(at) - hay : -1;
                    },
                    hits);
            }
            const QStringView hay(m_wide);
            mark(
                m_wideBlock.start, m_wideBlock.entry, hay.size(),
                [&](qsizetype from) { return hay.indexOf(wideNeedle, from); }, hits);
        }
        if (!m_plain.empty()) {
            // Few, if any: read from the bookmarks themselves.
            size_t f = 0;
            // The numbers in m_plain ascend, so f only moves forward, passing empty folders. With
            // offsets {0, 3, 3, 5}, entry 4 stops at f = 2 and is read as bookmark 2 of folder 3,
            // since Item() is called with positions from 1.
            for (const quint32 n : m_plain) {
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
        // An empty search text folds to an empty needle, which every name contains, so all folders
        // match as well.
        m.name = fold(t->DirName()).contains(wideNeedle);
        // Turns the running entry numbers back into positions within the folder; equal bounds give
        // an empty bit array and no hits.
        const quint32 first = m_firstOfFolder[f], end = m_firstOfFolder[f + 1];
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
