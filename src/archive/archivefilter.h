#pragma once
// Finding folders and bookmarks by a piece of text: a folder by its name, a bookmark by
// its title, address or description, on folded texts (fold()): case is ignored, "ß" is
// "ss" and accents go, so "strasse" finds "Straße" and "osterreich" "Österreich". The
// archive window shows what a search found.
//
// The search runs on every keystroke over archives of a hundred thousand bookmarks, so
// the filter keeps the bookmarks' texts case-folded in one block, built at the first
// search and again whenever the Book's revision or its folder collection changes, and
// searches the block in one pass. Folder names are few and read anew each time.

#include "archive/book.h"

#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// What one search found, one entry per folder of colThema in its order.
struct ArchiveMatch
{
    struct Folder
    {
        bool name = false;   // the folder's name holds the text
        QBitArray bookmarks; // one bit per bookmark of colBookmark, in order: it holds the text
        int hits = 0;        // the bits set
        bool shown() const { return name || hits > 0; }
    };
    QList<Folder> folders;
};

class ArchiveFilter
{
public:
    // The form in which texts are compared: case-folded character by character (simple
    // folding, as QString::contains with Qt::CaseInsensitive), "ß" and "ẞ" as "ss", and
    // without the accents (U+0300 to U+036F) a canonical decomposition adds or that
    // stand alone.
    static QString fold(QStringView text);
    static bool matches(const Thema& folder, QStringView text);
    static bool matches(const Bookmark& bookmark, QStringView text);

    // What `text` finds in the Book's folders; an empty text finds everything. A Book
    // without folders gives no entries.
    ArchiveMatch find(const Book& book, QStringView text);

    // Reads and folds the texts now, where they are not kept already, so that the first
    // search need not: when the user is about to type.
    void prepare(const Book& book);

    // Lets the kept texts go; the next search reads them again.
    void clear();

private:
    // Entries are the bookmarks of all folders, numbered in order. An entry's three
    // texts, folded, stand one after another, each ended by a NUL, in `narrow` as
    // Windows-1252 bytes when every folded character has one, else in `wide`; an
    // entry whose texts hold a NUL themselves is only listed in `plain` and searched
    // text by text.
    struct Block
    {
        std::vector<quint32> start; // where each entry begins; one more: the end
        std::vector<quint32> entry; // the entry number of each
    };
    void build(const Book& book);
    // The kept texts are those of these folders: the same collection and revision, and
    // as many bookmarks in each folder.
    bool current(const ThemaCollection& folders, quint64 revision) const;

    const ThemaCollection* m_folders = nullptr;
    quint64 m_revision = 0;
    bool m_built = false;
    QByteArray m_narrow;
    Block m_narrowBlock;
    QString m_wide;
    Block m_wideBlock;
    std::vector<quint32> m_plain;
    std::vector<quint32> m_firstOfFolder; // the first entry of each folder; one more: the count
};
