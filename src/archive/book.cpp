#include "archive/book.h"

#include "archive/archivefiles.h"
#include "core/filestore.h"
#include "core/sitesettings.h"
#include "core/storableaddress.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint32 kMaxFolderNr = std::numeric_limits<qint16>::max();
constexpr qint64 kMaxKey = std::numeric_limits<qint32>::max();

FileResult combine(const QStringList& errors)
{
    return errors.isEmpty() ? FileResult::success() : FileResult::failure(errors.join(u'\n'));
}

} // namespace

Book::Book(QString appPath) : m_appPath(std::move(appPath)) {}

QString Book::indexPath() const
{
    return QDir(m_appPath).filePath(archivefiles::indexFileName());
}

bool Book::anyEdit() const
{
    if (m_isEdit)
        return true;
    if (m_colThema) {
        for (const auto& t : *m_colThema) {
            if (t->IsEdit())
                return true;
        }
    }
    return false;
}

void Book::forgetLoaded()
{
    m_colThema.reset();
    m_isEdit = false;
    m_unread = true;
    changed();
}

KeyResult Book::GetNewKey()
{
    // Tree keys carry no sign, so a key is at least 1 whatever the counter was set to.
    qint64 next = qMax<qint64>(qint64(m_sequenzMax) + 1, 1);
    while (next <= kMaxKey && fileNameTaken(QString::number(next) + u".bkm"_s))
        ++next;
    if (next > kMaxKey)
        return {false, 0,
                u"Das Archiv kann keine weiteren Ordner aufnehmen: alle Ordnerschlüssel sind vergeben."_s};
    m_sequenzMax = qint32(next);
    return {true, m_sequenzMax, {}};
}

qint32 Book::newFolderNr(qint32 key) const
{
    std::vector<bool> used(size_t(kMaxFolderNr) + 1, false);
    if (m_colThema) {
        for (const auto& t : *m_colThema) {
            if (t->Nr() >= 1 && t->Nr() <= kMaxFolderNr)
                used[size_t(t->Nr())] = true;
        }
    }
    if (key >= 1 && key <= kMaxFolderNr && !used[size_t(key)])
        return key;
    for (qint32 nr = 1; nr <= kMaxFolderNr; ++nr) {
        if (!used[size_t(nr)])
            return nr;
    }
    return 0;
}

bool Book::fileNameTaken(const QString& name) const
{
    if (m_listed.contains(name) || QFileInfo::exists(QDir(m_appPath).filePath(name)))
        return true;
    if (m_colThema) {
        for (const auto& t : *m_colThema) {
            if (archivefiles::safeFileName(t->FileName()) == name)
                return true;
        }
    }
    return false;
}

void Book::giveOwnFiles()
{
    if (!m_colThema)
        return;
    QSet<QString> owned;
    for (const auto& t : *m_colThema) {
        const QString name = archivefiles::safeFileName(t->FileName());
        if (!name.isEmpty() && !owned.contains(name)) {
            owned.insert(name);
            continue;
        }
        const KeyResult k = GetNewKey();
        if (!k)
            continue; // SaveBookmarks refuses it, should it have bookmarks to write
        t->setFileName(QString::number(k.key) + u".bkm"_s);
        owned.insert(t->FileName());
        // A folder that shared another's file takes what it shows into its own.
        if (t->colBookmark())
            t->setIsEdit(true);
    }
}

FileResult Book::DeleteThema(int position)
{
    const auto thema = m_colThema ? m_colThema->Item(position) : nullptr;
    if (!thema)
        return FileResult::failure(u"Im Archiv gibt es keinen Ordner an Position %1."_s.arg(position));

    if (const auto bookmarks = thema->colBookmark()) {
        while (bookmarks->Count() > 0)
            bookmarks->Remove(bookmarks->Count());
        thema->setColBookmark(nullptr);
    }
    const QString name = archivefiles::safeFileName(thema->FileName());
    if (!name.isEmpty())
        m_pendingDelete.insert(name);
    m_colThema->Remove(position);
    changed();
    // Removed in memory: until the index says so on disk, the archive is changed.
    m_isEdit = true;
    return SaveAllThema();
}

FileResult Book::SaveAllThema()
{
    if (m_unread)
        return FileResult::failure(
            u"Das Archiv konnte nicht geladen werden; damit keine seiner Dateien überschrieben oder gelöscht wird, wird es erst nach einem erfolgreichen Laden wieder gespeichert."_s);
    QStringList errors;
    // Folder files first: the index then only names files that are complete. While the
    // disk writes one file, the next is encoded.
    FileResult index;
    filestore::Sequence files;
    if (m_colThema) {
        if (m_colThema->Count() > archivefiles::MaxRecords)
            return FileResult::failure(
                u"Das Archiv enthält mehr als %1 Ordner und kann so nicht gespeichert werden."_s.arg(
                    archivefiles::MaxRecords));
        giveOwnFiles();
        for (const auto& t : *m_colThema) {
            if (!t->IsEdit())
                continue;
            const Thema::SaveJob job = t->bookmarksToSave(m_appPath);
            if (!job.result) {
                files.finish(); // the folders' reasons in their order
                errors << job.result.error;
            } else if (!job.writes) {
                t->setIsEdit(false);
            } else {
                files.add(job.path, job.data, [&errors, t](const FileResult& r) {
                    if (r)
                        t->setIsEdit(false);
                    else
                        errors << r.error;
                });
            }
        }
    }
    files.add(indexPath(), archivefiles::encodeIndex(m_colThema.get()),
              [&index](const FileResult& r) { index = r; });
    files.finish();
    if (!index) {
        errors << index.error;
        return combine(errors);
    }
    // Files the previous index named and this one does not belong to folders that
    // have left the archive.
    QSet<QString> listed;
    if (m_colThema) {
        for (const auto& t : *m_colThema) {
            const QString name = archivefiles::safeFileName(t->FileName());
            if (!name.isEmpty())
                listed.insert(name);
        }
    }
    m_pendingDelete.unite(m_listed - listed);
    m_listed = listed;

    const FileResult removed = deleteUnlisted();
    if (!removed)
        errors << removed.error;
    if (errors.isEmpty())
        m_isEdit = false;
    return combine(errors);
}

FileResult Book::deleteUnlisted()
{
    QStringList errors;
    const QSet<QString> gone = m_pendingDelete;
    for (const QString& name : gone) {
        if (m_listed.contains(name)) {
            // Another folder of the archive uses this file now.
            m_pendingDelete.remove(name);
            continue;
        }
        const FileResult r = filestore::remove(QDir(m_appPath).filePath(name));
        if (r)
            m_pendingDelete.remove(name);
        else
            errors << r.error;
    }
    return combine(errors);
}

LoadResult Book::LoadAllThema()
{
    LoadResult out;
    // Saves killed before their rename left their temporary files in the program folder.
    (void)filestore::removeStaleTemporaries(m_appPath);
    const QString path = indexPath();
    const auto file = archivefiles::readRecordFile(path, archivefiles::IndexRecordSize);
    if (!file.result) {
        // The folders the index names, and so the files a save may delete, are unknown.
        m_unread = true;
        out.result = file.result;
        return out;
    }
    if (file.exists && !file.data.isEmpty() && file.data.size() < archivefiles::IndexRecordSize) {
        // Bytes, but not one folder: some other file stands under the index's name (a link
        // to a text, say). Taken for an empty archive, the default one would replace it.
        m_unread = true;
        out.result = FileResult::failure(
            u"Die Datei \u201E%1\u201C ist kein Archiv: sie ist kürzer als ein Eintrag. Sie wird nicht überschrieben."_s
                .arg(QDir::toNativeSeparators(path)));
        return out;
    }
    m_unread = false;
    if (!file.exists) {
        // The index of an empty archive; failing to create it loses nothing.
        (void)filestore::replace(path, {});
        m_listed.clear();
        return out;
    }

    const auto entries = archivefiles::parseIndex(file.data);
    m_listed.clear();
    if (entries.isEmpty())
        return out;

    auto folders = std::make_shared<ThemaCollection>();
    folders->setKeyPrefix(u">"_s);
    folders->reserve(int(entries.size()));
    for (const auto& e : entries) {
        auto t = std::make_shared<Thema>();
        t->setNr(e.nr);
        t->setFileName(e.fileName);
        t->setDirName(e.dirName);
        t->setIsEdit(false);
        t->setSequenz(e.sequenz);
        // Also above every number read, so a new folder's number (its key) is free
        // even when a damaged index held numbers beyond its keys.
        m_sequenzMax = qMax(m_sequenzMax, qMax(e.sequenz, e.nr));
        const QString name = archivefiles::safeFileName(e.fileName);
        if (!name.isEmpty())
            m_listed.insert(name);
        folders->AddNumbered(t, e.nr);
    }
    m_colThema = std::move(folders);
    changed();
    out.found = true;
    return out;
}

LoadResult Book::InitArchive()
{
    LoadResult out;
    const QString fileName = QString::number(1) + u".bkm"_s;
    const QString path = QDir(m_appPath).filePath(fileName);

    // A 1.bkm that still holds bookmarks belongs to an archive whose index was lost:
    // keep a copy before the default folder takes its name.
    const auto old = filestore::read(path);
    if (!old.result) {
        out.result = old.result;
        return out;
    }
    if (old.exists && !old.data.isEmpty()) {
        QString backup = path + u".bak"_s;
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = path + u".bak"_s + QString::number(n);
        out.result = filestore::replace(backup, old.data);
        if (!out.result)
            return out;
    }

    auto thema = std::make_shared<Thema>();
    thema->setNr(1);
    thema->setFileName(fileName);
    thema->setDirName(u"Info + Lizenzvertrag"_s);
    thema->setSequenz(1);

    auto bookmarks = std::make_shared<BookmarkCollection>();
    const auto add = [&](const QString& titel, const QString& url) {
        auto b = std::make_shared<Bookmark>();
        b->setTitel(titel);
        b->setUrl(url);
        bookmarks->Add(b);
    };
    // The program folder may lie below a user name the code page cannot hold.
    const QString lizenz = QDir(m_appPath).filePath(u"Lizenz.txt"_s);
    const QString storedLizenz = codepage::storableAddress(lizenz);
    add(u"Tamarex Software-Lizenzvertrag"_s, storedLizenz.isEmpty() ? lizenz : storedLizenz);
    add(u"Downloadseite zur Tamarex Software und Dokumentation"_s, sitesettings::makerDownloadUrl());
    add(u"Die Website von Velkona"_s, sitesettings::makerSiteUrl());
    thema->setColBookmark(bookmarks);

    out.result = thema->SaveBookmarks(m_appPath);
    if (!out.result)
        return out;

    auto folders = std::make_shared<ThemaCollection>();
    folders->Add(thema);
    m_colThema = folders;
    changed();
    out.result = SaveAllThema();
    if (!out.result)
        return out;
    return LoadAllThema();
}
