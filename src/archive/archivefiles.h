#pragma once
// The two record layouts of the archive and the rules that keep damaged files
// harmless. Book.bkm holds one 336-byte record per folder; each folder file one
// 722-byte record per bookmark. Integers are little-endian, texts Windows-1252 padded
// with spaces. The numbers written are always the record positions 1, 2, 3 ….
//
// Reading a damaged file never fails and never yields two items with one number: a
// number that repeats an earlier one, or is not a usable positive 16-bit number, is
// replaced by the record's position (or, should that be taken too, by the smallest
// free number). NUL bytes in text fields read as spaces. An incomplete last record is
// ignored.

#include "archive/bookmark.h"
#include "archive/collection.h"
#include "core/filestore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class Thema;

namespace archivefiles {

inline constexpr qsizetype IndexRecordSize = 336;
inline constexpr qsizetype FolderRecordSize = 722;
inline constexpr qsizetype DirNameWidth = 200;
inline constexpr qsizetype FileNameWidth = 128;
inline constexpr qsizetype TitelWidth = 200;
inline constexpr qsizetype UrlWidth = 200;
inline constexpr qsizetype InfoWidth = 320;
// Folder and bookmark numbers are positive 16-bit values, so no file can hold more
// records than this and still give each one a number of its own.
inline constexpr int MaxRecords = 32767;

QString indexFileName(); // "Book.bkm"

// The folder file a folder's FileName names inside the program folder: a name with a
// directory part (either separator, or a drive) is taken as its last component, which
// must be a folder file's name, decimal digits and ".bkm". Empty for anything else
// (the index, Pref.mbp, Lizenz.txt, a copy, the program itself): such a file is never
// read, written or deleted through the index.
QString safeFileName(const QString& fileName);

// The folder file's full path in `appPath`, or empty when safeFileName() is empty.
QString folderFilePath(const QString& appPath, const QString& fileName);

// Reads a whole record file. A file with more records than numbers exist is damaged:
// it gives a failure, unread, so loading it can neither exhaust memory nor let a save
// write back a cut-down copy.
filestore::ReadResult readRecordFile(const QString& path, qsizetype recordSize);

// One folder as stored in Book.bkm.
struct IndexEntry
{
    qint32 sequenz = 0;
    qint32 nr = 0; // already made unique and positive by the reader
    QString dirName;
    QString fileName;
};

QList<IndexEntry> parseIndex(QByteArrayView data);

// A text field of a record as the program reads it: NUL bytes read as spaces, leading
// and trailing spaces go.
QString decodeField(QByteArrayView record, qsizetype offset, qsizetype width);

// The bookmarks of a folder file; `folderNr` forms their collection keys (">3|12").
// `maxNr` receives the highest number given out. The bookmarks keep copies of their
// texts' bytes and decode them when they are first read; `data` is not kept.
std::shared_ptr<BookmarkCollection> parseFolder(QByteArrayView data, qint32 folderNr, int* maxNr = nullptr);

QByteArray encodeFolder(const BookmarkCollection& bookmarks);
QByteArray encodeIndex(const Collection<Thema>* folders);

} // namespace archivefiles
