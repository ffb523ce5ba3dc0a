// The Book's editing operations: what the archive window's commands, the bookmark
// dialog and drops change in the model.

#include "archive/archivefiles.h"
#include "archive/book.h"
#include "core/storableaddress.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// A bookmark keeps its address as the folder file can hold it: percent-encoded where
// the code page falls short, the same address. One that cannot be encoded either (the
// bookmark dialog refuses those) is kept as given.
QString storable(const QString& url)
{
    QString stored = codepage::storableAddress(url);
    return stored.isEmpty() ? url : stored;
}
} // namespace

EditResult Book::AddThema(const QString& name, int after)
{
    if (after < 0 || after > (m_colThema ? m_colThema->Count() : 0))
        return {};
    if (m_unread)
        return {
            0, 0,
            u"Solange das Archiv nicht geladen werden konnte, können keine Ordner hinzugefügt werden, damit seine Dateien erhalten bleiben. Laden Sie es neu (\u201EArchiv\u201C, \u201ELaden\u201C), sobald es lesbar ist."_s};
    // Folder numbers are 16-bit: as many folders as there are numbers fill the archive.
    if (newFolderNr(1) == 0)
        return {
            0, 0,
            u"Das Archiv enthält zu viele Ordner; es kann keinen weiteren aufnehmen.\nLöschen Sie Ordner, die Sie nicht mehr brauchen, um neue anzulegen."_s};
    const KeyResult k = GetNewKey();
    if (!k)
        return {0, 0, k.error};
    const qint32 nr = newFolderNr(k.key);
    if (nr == 0)
        return {};

    auto thema = std::make_shared<Thema>();
    thema->setNr(nr);
    thema->setFileName(QString::number(k.key) + u".bkm"_s);
    thema->setDirName(name);
    thema->setSequenz(k.key);
    if (!m_colThema)
        m_colThema = std::make_shared<ThemaCollection>();
    const int position = after + 1;
    m_colThema->Insert(position, thema);
    m_isEdit = true;
    changed();
    return {position, nr, {}};
}

EditResult Book::AddBookmark(int folder, int after, const QString& titel, const QString& url,
                             const QString& info)
{
    const auto thema = m_colThema ? m_colThema->Item(folder) : nullptr;
    if (!thema)
        return {};
    auto col = thema->colBookmark();
    if (after < 0 || after > (col ? col->Count() : 0))
        return {};
    if (thema->isUnread())
        return {
            0, 0,
            u"Der Ordner \u201E"_s + thema->DirName() +
                u"\u201C konnte nicht geladen werden; damit seine Datei erhalten bleibt, können keine Bookmarks hinzugefügt werden. Laden Sie das Archiv neu, sobald die Datei lesbar ist."_s};
    // The folder file would cut a longer address, or hold another one: nothing is added.
    switch (codepage::fitAddress(url, archivefiles::UrlWidth)) {
    case codepage::AddressFit::Fits:
        break;
    case codepage::AddressFit::Unencodable:
        return {0, 0,
                u"Das Bookmark wurde nicht hinzugefügt: die Adresse enthält Zeichen, die das Archiv nicht "
                u"speichern kann (%1), und lässt sich auch nicht gleichwertig mit Prozentzeichen schreiben."_s
                    .arg(codepage::unheldCharacters(url))};
    case codepage::AddressFit::TooLong:
        return {0, 0,
                u"Das Bookmark wurde nicht hinzugefügt: die Adresse ist zu lang. Das Archiv speichert "
                u"höchstens %1 Zeichen einer Adresse, gespeichert wären es %2."_s.arg(archivefiles::UrlWidth)
                    .arg(codepage::storableAddress(url).size())};
    }
    const KeyResult k = thema->GetNewKey();
    if (!k) {
        // Saving loads the archive again, which numbers the bookmarks 1, 2, 3 … afresh;
        // a folder holding as many bookmarks as there are numbers is full.
        const bool full = col && col->Count() >= archivefiles::MaxRecords;
        return {
            0, 0,
            u"Der Ordner enthält zu viele Bookmarks; er kann keine weiteren aufnehmen.\n"_s +
                (full
                     ? u"Löschen Sie Bookmarks, die Sie nicht mehr brauchen, oder legen Sie einen neuen Ordner an."_s
                     : u"Bitte speichern Sie das Archiv (\u201EArchiv\u201C, \u201ESpeichern\u201C); dabei wird es neu geladen und die Nummern werden neu vergeben."_s)};
    }
    const qint16 nr = qint16(k.key);
    if (GetBookmarkIdx(col.get(), nr) != 0)
        return {}; // a counter set below the numbers held; the next call moves past it

    auto b = std::make_shared<Bookmark>();
    b->setTitel(titel);
    b->setUrl(storable(url));
    b->setInfo(info);
    b->setNr(nr);
    if (!col) {
        col = std::make_shared<BookmarkCollection>();
        thema->setColBookmark(col);
    }
    const int position = after + 1;
    col->Insert(position, b);
    m_isEdit = true;
    thema->setIsEdit(true);
    changed();
    return {position, nr, {}};
}

QString Book::addressProblem(const QString& url)
{
    switch (codepage::fitAddress(url, archivefiles::UrlWidth)) {
    case codepage::AddressFit::Fits:
        break;
    case codepage::AddressFit::Unencodable:
        return u"enthält Zeichen, die das Archiv nicht speichern kann (%1)"_s.arg(
            codepage::unheldCharacters(url));
    case codepage::AddressFit::TooLong:
        return u"zu lang für das Archiv (%1 Zeichen, höchstens %2)"_s
            .arg(codepage::storableAddress(url).size())
            .arg(archivefiles::UrlWidth);
    }
    return {};
}

QString Book::UpdateBookmark(int folder, Bookmark& bookmark, const QString& titel, const QString& url,
                             const QString& info)
{
    // The folder file would cut the address, or hold another one: the old one stays.
    if (url != bookmark.Url()) {
        if (const QString problem = addressProblem(url); !problem.isEmpty())
            return u"Die Adresse wurde nicht übernommen: "_s + problem + u'.';
    }
    bookmark.setTitel(titel);
    bookmark.setUrl(storable(url));
    bookmark.setInfo(info);
    if (const auto thema = m_colThema ? m_colThema->Item(folder) : nullptr)
        thema->setIsEdit(true);
    m_isEdit = true;
    changed();
    return {};
}

bool Book::RemoveBookmark(int folder, qint16 nr)
{
    const auto thema = m_colThema ? m_colThema->Item(folder) : nullptr;
    if (!thema)
        return false;
    if (const auto col = thema->colBookmark()) {
        if (const qint16 pos = GetBookmarkIdx(col.get(), nr))
            col->Remove(pos);
    }
    thema->setIsEdit(true);
    m_isEdit = true;
    changed();
    return true;
}
