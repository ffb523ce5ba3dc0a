#pragma once
// Reading a Netscape bookmark file, as browsers export their bookmarks, into the
// archive. Two steps, so that nothing is half-imported: parse() reads the whole file
// into plain folders and bookmarks or refuses it with a reason; apply() then adds them
// to the Book as new folders, marked changed and not saved.
//
// The file is read with libxml2's HTML parser, which copes with the loose markup these
// files use (open <DT>, <DD> and <p>, "</DL><p>"). Its text is UTF-8, or Windows-1252
// when the file's META line names that code page (or ISO-8859-1 or ASCII, which the
// browsers mean the same way) or its bytes are not valid UTF-8; a byte-order mark
// decides first, another charset the META names is decoded as named. A file that says
// it is UTF-8, or mostly is, keeps its UTF-8 where a byte is not: that byte becomes "?"
// and is noted. Character references are decoded; ADD_DATE, ICON and every other
// attribute but HREF are ignored, and so is what the archive has no place for: rules
// (<HR>), keywords (SHORTCUTURL) and tags (TAGS), each noted. An address of the
// "place:" kind is a query inside the browser that wrote it and opens nothing here;
// such a bookmark is skipped and noted.
//
// The archive has one level of folders: a nested folder becomes a folder named by its
// path, " / " between the names ("Reisen / Österreich"). A folder that holds only
// folders gives its name to their paths and no folder of its own; an empty one is kept.
// Bookmarks outside every folder go into a folder named after the file, its <H1>, else
// its file name without extension, placed first. A bookmark's <DD> is its description,
// line breaks (<BR> or new lines) kept as CR LF.
//
// A file is damaged, and refused, when it holds binary bytes (control characters other
// than tab, line feed, form feed and carriage return), when its list of bookmarks is
// not closed by its own end tag (a file cut short: the parser would close it quietly),
// or when it holds no list of bookmarks at all. A file nested deeper than the parser
// follows (some 250 levels of folders) is refused as such.

#include "archive/book.h"

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>

namespace bookmarkimport {

// The kinds of notes, so that the summary can count each kind on one line.
enum class NoteKind {
    InvalidByte,     // a byte that is not UTF-8 in a UTF-8 file
    NoAddress,       // an entry without an address, skipped
    FolderInfo,      // a folder's description, not taken over
    Separator,       // a rule, left out
    Keyword,         // a bookmark's keyword, not taken over
    Tags,            // a bookmark's tags, not taken over
    PlaceAddress,    // a "place:" address, skipped
    ExistingFolder,  // a folder the archive has already, added as a copy
    NameCharacters,  // characters in a folder's name replaced
    NameShortened,   // a folder's name shortened
    TitelCharacters, // characters in a title replaced
    TitelShortened,
    InfoCharacters, // characters in a description replaced
    InfoShortened,
    AddressCharacters, // a bookmark skipped: its address cannot be stored
    AddressTooLong,    // a bookmark skipped: its address is too long
    FolderFull,        // bookmarks beyond what a folder can number, skipped
    FolderSkipped,     // folders beyond what the archive can number, skipped
};
using NoteCounts = QMap<NoteKind, int>;

struct ImportedBookmark
{
    QString titel;
    QString url;
    QString info; // line breaks as CR LF
};

struct ImportedFolder
{
    QString name; // the path of names, " / " between them
    QList<ImportedBookmark> bookmarks;
};

// What the file holds, texts as they stand in it (not yet fitted to the archive), and
// what could not be taken over at all (a bookmark without an address, a folder's
// description), one line each, and how many of each kind. `error` is set, German, when
// the file is refused; then nothing else is.
struct [[nodiscard]] Parsed
{
    QString error;
    QList<ImportedFolder> folders;
    QStringList notes;
    NoteCounts counts;

    explicit operator bool() const { return error.isEmpty(); }
};

// A parse in another thread: how far it has read, and a request to stop. A stopped
// parse is refused ("abgebrochen"), so nothing of it can be applied.
struct ParseControl
{
    std::atomic<qint64> done{0}; // bytes of the parser's input read (see inputSize)
    std::atomic<qint64> inputSize{0};
    std::atomic<bool> stop{false};
};

// `fileName` names the folder of the bookmarks outside every folder when the file has
// no <H1>; only its last component without extension is used.
Parsed parse(QByteArrayView data, const QString& fileName, ParseControl* control = nullptr);

// What apply() did: how many folders and bookmarks came in, and what was renamed,
// shortened or skipped on the way, one line each (the file's own notes first), and how
// many of each kind. On refusal (`error`) the Book is unchanged.
struct [[nodiscard]] Applied
{
    QString error;
    int folders = 0;
    int bookmarks = 0;
    int firstPosition = 0; // colThema position of the first folder added, 0 for none
    QStringList notes;
    NoteCounts counts;

    explicit operator bool() const { return error.isEmpty(); }
};

// Adds the folders after the last folder of the Book. A name that a folder already has
// (or an earlier one of the file) gets the archive's free-name rule, " (1)", " (2)" …;
// texts longer than their fields are shortened, characters outside Windows-1252 become
// "?"; an address that Windows-1252 cannot hold is stored percent-encoded where that is
// the same address; a bookmark whose address still cannot be stored exactly (too long,
// or no equivalent form) is skipped; folders and bookmarks beyond what the archive can
// number are skipped. Every such case is a note. Refused while the Book is unread.
Applied apply(Book& book, const Parsed& parsed);

// Reads, parses and applies the file `path`; a file that cannot be read or is refused
// leaves the Book unchanged, with the reason in `error`.
Applied importFile(Book& book, const QString& path);

// The message after an import: how many folders and bookmarks came in from the file,
// then one line per kind of note with its count ("40 Titel enthalten Zeichen, …").
QString summary(const QString& path, const Applied& applied);
// A path in the messages, quoted as names are: „/home/jörg/bookmarks.html“.
QString quotedPath(const QString& path);
// Every note, one a line, for the message's details; empty when there are none.
QString details(const Applied& applied);

} // namespace bookmarkimport
