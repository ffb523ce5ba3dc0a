#pragma once
// One folder of the archive: its number, persistent key, name, file name and its
// bookmarks. The folder file lives in the program folder, which each file operation
// is given; the object itself knows no path.

#include "archive/bookmark.h"
#include "archive/collection.h"
#include "core/fileresult.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// A number handed out by GetNewKey, or the reason why none could be.
struct [[nodiscard]] KeyResult
{
    bool ok = false;
    qint32 key = 0;
    QString error; // German, for the user; empty on success

    explicit operator bool() const { return ok; }
};

class Thema
{
public:
    // Unique within the archive; the left-hand part of the tree keys. A positive
    // 16-bit value: setNr refuses anything outside the 16-bit signed range and keeps
    // the old number.
    qint32 Nr() const { return m_nr; }
    bool setNr(qint32 v);

    // Persistent key, unique within the archive, stored in Book.bkm.
    qint32 Sequenz() const { return m_sequenz; }
    void setSequenz(qint32 v) { m_sequenz = v; }

    // Assigning the name marks the folder changed, even when the text stays the same.
    QString DirName() const { return m_dirName; }
    void setDirName(const QString& v);

    // The folder file's name, without directory: the decimal key plus ".bkm".
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& v) { m_fileName = v; }

    // Null while the folder has no bookmark collection (never loaded from a non-empty
    // file and never given a bookmark). Assigned by reference.
    std::shared_ptr<BookmarkCollection> colBookmark() const { return m_colBookmark; }
    void setColBookmark(std::shared_ptr<BookmarkCollection> c) { m_colBookmark = std::move(c); }

    // The folder file must be written at the next save.
    bool IsEdit() const { return m_isEdit; }
    void setIsEdit(bool v) { m_isEdit = v; }

    // The folder file exists but could not be read by the last LoadBookmarks: the
    // bookmarks it holds are unknown, so SaveBookmarks never replaces it.
    bool isUnread() const { return m_unread; }

    // The folder has bookmarks, or may have any number of them in a file that could
    // not be read.
    bool holdsBookmarks() const { return (m_colBookmark && m_colBookmark->Count() > 0) || m_unread; }

    // The last bookmark number handed out.
    void setItCounter(qint16 v) { m_itCounter = v; }

    // The next bookmark number of this folder. Refused, with the counter unchanged,
    // when it would pass 32767.
    KeyResult GetNewKey();

    // Writes the folder file from colBookmark, atomically, with the positions 1, 2, 3 …
    // as numbers, and clears IsEdit. On failure the old file is intact and IsEdit stays
    // true. A folder without a bookmark collection writes nothing: it never had
    // bookmarks of its own to store, and a file already there keeps what it holds.
    // A FileName that names no folder file (archivefiles::safeFileName) is refused,
    // and so is a folder whose file could not be read (isUnread) once it holds bookmarks.
    FileResult SaveBookmarks(const QString& appPath);

    // What SaveBookmarks writes, for a caller that writes several folders in a row
    // (Book::SaveAllThema): the file's path and content, or why it is refused; no
    // write at all for a folder without a bookmark collection. The caller clears
    // IsEdit once the file is written, or at once when there is none to write.
    struct SaveJob
    {
        FileResult result;
        bool writes = false;
        QString path;
        QByteArray data;
    };
    SaveJob bookmarksToSave(const QString& appPath) const;

    // Reads the folder file. When it holds bookmarks they become colBookmark and the
    // counter is set so that GetNewKey gives a number none of them has; when it holds
    // none the counter is 0 and colBookmark stays as it was. A missing file is created
    // empty. A file that cannot be read, or that holds more records than bookmark
    // numbers exist, gives a failure, changes nothing else and marks the folder unread
    // until a later load succeeds. A FileName that names no folder file reads as
    // a folder without bookmarks.
    FileResult LoadBookmarks(const QString& appPath);

private:
    qint32 m_nr = 0;
    qint32 m_sequenz = 0;
    QString m_dirName;
    QString m_fileName;
    std::shared_ptr<BookmarkCollection> m_colBookmark;
    bool m_isEdit = false;
    bool m_unread = false;
    qint16 m_itCounter = 0;
};

using ThemaCollection = Collection<Thema>;

// The 1-based position of the first folder, or bookmark, with that number; 0 when there
// is none or no collection.
qint32 GetDirIdx(const ThemaCollection* col, qint32 nr);
qint16 GetBookmarkIdx(const BookmarkCollection* col, qint16 nr);
