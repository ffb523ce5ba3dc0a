#pragma once
// The bookmark archive: the ordered folders and the files Book.bkm and "<key>.bkm" in
// the program folder. The archive window owns one Book while it is open.
//
// Saving is safe against crashes, full disks and read-only folders: every file is
// replaced atomically, changed folder files are written before the index, and a
// folder file is deleted only once the index no longer names it. Anything that could
// not be written is reported and stays marked changed.

#include "archive/thema.h"
#include "core/fileresult.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// What LoadAllThema found. On failure nothing in the Book has changed, and the caller
// must not put the default archive in place of files it could not read.
struct [[nodiscard]] LoadResult
{
    FileResult result;
    bool found = false; // at least one folder was read and colThema replaced
};

// What an editing operation of the Book did. On success `position` is the 1-based place
// the new folder or bookmark took in its collection and `nr` its number. On refusal
// `position` is 0 and the collections and change flags are as they were (a number that
// GetNewKey handed out stays used); `error` says why, in German for the user, or is
// empty where the caller asked for what its own rules never offer (no such position).
struct [[nodiscard]] EditResult
{
    int position = 0;
    qint32 nr = 0;
    QString error;

    explicit operator bool() const { return position > 0; }
};

class Book
{
public:
    // appPath: the program folder, where the index and the folder files live.
    explicit Book(QString appPath);

    QString AppPath() const { return m_appPath; }
    QString indexPath() const;

    // Null until a load or an assignment gives the Book folders. Assigned by reference.
    std::shared_ptr<ThemaCollection> colThema() const { return m_colThema; }
    void setColThema(std::shared_ptr<ThemaCollection> c)
    {
        m_colThema = std::move(c);
        changed();
    }

    // Called after every change the Book makes to its folders and bookmarks (loads, the
    // editing operations below, deletions), so that a view can drop what it read from
    // them. One listener at a time; changes made on a Thema or Bookmark directly are not
    // reported.
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }
    // Counts the changes reported to the listener: what was read from the folders and
    // bookmarks under one count still holds while the count stays.
    quint64 revision() const { return m_revision; }

    // The highest folder key known; loads raise it, nothing lowers it.
    qint32 SequenzMax() const { return m_sequenzMax; }
    void setSequenzMax(qint32 v) { m_sequenzMax = v; }

    // The archive has unsaved changes.
    bool IsEdit() const { return m_isEdit; }
    void setIsEdit(bool v) { m_isEdit = v; }

    // True when the Book or any folder is marked changed.
    bool anyEdit() const;

    // The last load could not read Book.bkm, or its folders were dropped with
    // forgetLoaded(): what is on disk is unknown, so SaveAllThema and DeleteThema
    // refuse to write until a load succeeds.
    bool isUnread() const { return m_unread; }
    // Drops the folders in memory and their changes, as after an index that could
    // not be read.
    void forgetLoaded();

    // The next folder key, from which a new folder's file name is formed. Keys count
    // every folder ever created, so they are 32-bit; only past the largest 32-bit value
    // is one refused, with SequenzMax as it was. A key whose "<key>.bkm" already exists
    // in the program folder (left over from a lost index), is named by the index on
    // disk or by a folder in memory is passed over, so a new folder never writes over a
    // file it does not own.
    KeyResult GetNewKey();

    // The number (16-bit, the tree key) for a new folder with that key: the key itself
    // while it fits and no folder of colThema has it, else the smallest number that no
    // folder has. 0 when every number is taken, 32767 folders.
    qint32 newFolderNr(qint32 key) const;

    // Editing. Positions are 1-based; `after` 0 places the new item first. Each change
    // marks the Book changed (IsEdit) and the folder whose file must be written. Nothing
    // is written to disk: saving does that, except for DeleteThema.

    // Adds a folder named `name` directly after the folder at position `after`. Its key
    // (GetNewKey) becomes its Sequenz and its file name "<key>.bkm", its number is
    // newFolderNr(key). Refused while isUnread() (a save would replace an index that
    // could not be read), when as many folders as there are numbers fill the archive,
    // and when no key is left.
    EditResult AddThema(const QString& name, int after);

    // Adds a bookmark to the folder at position `folder`, directly after its bookmark at
    // position `after`, numbered with the folder's GetNewKey. Refused for a folder whose
    // file could not be read (saving would replace its bookmarks with the new one alone)
    // and for a folder that has no number left; silently when the number is one a
    // bookmark of the folder already has.
    EditResult AddBookmark(int folder, int after, const QString& titel, const QString& url,
                           const QString& info);

    // Writes the three texts into `bookmark` (its number stays) and marks the folder at
    // position `folder`, where there is one, changed. A new address the folder file
    // could not hold whole (addressProblem) is refused with nothing changed; the reason
    // is returned, in German for the user. Empty when done. The address the bookmark
    // already has is never refused.
    QString UpdateBookmark(int folder, Bookmark& bookmark, const QString& titel, const QString& url,
                           const QString& info);

    // Why `url` cannot become a bookmark's address: longer than the folder file's field
    // once stored, or with characters it can hold in no equivalent form. A few words in
    // German ("zu lang für das Archiv (…)"); empty when the address can be stored whole.
    static QString addressProblem(const QString& url);

    // Removes the first bookmark numbered `nr` from the folder at position `folder`, if
    // it has one, and marks the folder changed either way. False, nothing changed, when
    // there is no folder at that position.
    bool RemoveBookmark(int folder, qint16 nr);

    // Removes the folder at a 1-based position with its bookmarks and writes the
    // archive at once; the folder's file is deleted after the index no longer lists it.
    // An invalid position is refused before anything changes. When writing fails the
    // folder stays removed in memory, the archive stays marked changed and the file is
    // deleted by the next save that succeeds.
    FileResult DeleteThema(int position);

    // Writes the file of every changed folder, then Book.bkm listing the folders in
    // order (numbers 1, 2, 3 …), then deletes the files of folders that the index no
    // longer lists. Clears IsEdit only when all of it succeeded; a folder whose file
    // failed stays marked changed. Unchanged folders' files are not touched. Refused,
    // with nothing written, while isUnread(). A folder whose FileName names no folder
    // file (archivefiles::safeFileName), or the file of a folder before it, is given a
    // file of its own first ("<new key>.bkm", holding what it shows); the file it named
    // is left alone.
    FileResult SaveAllThema();

    // Reads Book.bkm into a new folder collection (keys ">" + Nr). When it holds at
    // least one folder, that collection replaces colThema and SequenzMax is raised to
    // cover every key and number read; otherwise colThema stays as it was. A missing
    // index is created empty. Bookmarks are not read: call each folder's LoadBookmarks.
    // An index that cannot be read makes the Book unread (isUnread), and so does one
    // that holds bytes but not a single whole record: that is some other file, which a
    // default archive must not replace. First removes the
    // temporary files that killed saves left in the program folder.
    LoadResult LoadAllThema();

    // Writes the default archive (one folder, key and number 1, file 1.bkm, with the
    // licence agreement and the maker's two addresses) and loads the archive again, so
    // colThema holds the default folder and SequenzMax counts its key. A 1.bkm that
    // already holds bookmarks is first copied to 1.bkm.bak (or the next free
    // 1.bkm.bak<n>); when that copy fails nothing is written.
    LoadResult InitArchive();

private:
    void changed()
    {
        ++m_revision;
        if (m_changeListener)
            m_changeListener();
    }
    FileResult deleteUnlisted();
    void giveOwnFiles();
    bool fileNameTaken(const QString& name) const;

    QString m_appPath;
    std::shared_ptr<ThemaCollection> m_colThema;
    qint32 m_sequenzMax = 0;
    bool m_isEdit = false;
    bool m_unread = false;
    std::function<void()> m_changeListener;
    quint64 m_revision = 0;
    // Folder files the index on disk lists, and files of deleted folders still to go.
    QSet<QString> m_listed;
    QSet<QString> m_pendingDelete;
};
