#include "archive/thema.h"

#include "archive/archivefiles.h"
#include "core/filestore.h"

#include <QDir>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

FileResult badFileName(const QString& fileName)
{
    return FileResult::failure(
        u"Der Ordner hat keinen gültigen Dateinamen (\u201E%1\u201C); seine Lesezeichen können nicht gespeichert werden."_s
            .arg(fileName));
}

template <typename T, typename Nr> int positionOf(const Collection<T>* col, Nr nr)
{
    if (!col)
        return 0;
    int pos = 1;
    for (const auto& item : *col) {
        if (item->Nr() == nr)
            return pos;
        ++pos;
    }
    return 0;
}

} // namespace

qint32 GetDirIdx(const ThemaCollection* col, qint32 nr)
{
    return positionOf(col, nr);
}

qint16 GetBookmarkIdx(const BookmarkCollection* col, qint16 nr)
{
    return qint16(positionOf(col, nr));
}

bool Thema::setNr(qint32 v)
{
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return false;
    m_nr = v;
    return true;
}

void Thema::setDirName(const QString& v)
{
    m_dirName = v;
    m_isEdit = true;
}

KeyResult Thema::GetNewKey()
{
    if (m_itCounter >= std::numeric_limits<qint16>::max())
        return {false, 0,
                u"Der Ordner \u201E%1\u201C kann keine weiteren Lesezeichen aufnehmen."_s.arg(m_dirName)};
    // Tree keys carry no sign, so a number is at least 1 whatever the counter was set to.
    m_itCounter = qMax<qint16>(m_itCounter + 1, 1);
    return {true, m_itCounter, {}};
}

Thema::SaveJob Thema::bookmarksToSave(const QString& appPath) const
{
    SaveJob job;
    job.path = archivefiles::folderFilePath(appPath, m_fileName);
    if (job.path.isEmpty()) {
        job.result = badFileName(m_fileName);
        return job;
    }
    if (!m_colBookmark)
        return job;
    if (m_unread) {
        job.result = FileResult::failure(
            u"Der Ordner \u201E%1\u201C konnte nicht geladen werden; seine Datei wird nicht überschrieben."_s
                .arg(m_dirName));
        return job;
    }
    if (m_colBookmark->Count() > archivefiles::MaxRecords) {
        job.result = FileResult::failure(u"Der Ordner \u201E%1\u201C enthält mehr als %2 Lesezeichen."_s.arg(
            m_dirName, QString::number(archivefiles::MaxRecords)));
        return job;
    }
    job.writes = true;
    job.data = archivefiles::encodeFolder(*m_colBookmark);
    return job;
}

FileResult Thema::SaveBookmarks(const QString& appPath)
{
    const SaveJob job = bookmarksToSave(appPath);
    if (!job.result)
        return job.result;
    const FileResult r = job.writes ? filestore::replace(job.path, job.data) : FileResult::success();
    if (r)
        m_isEdit = false;
    return r;
}

FileResult Thema::LoadBookmarks(const QString& appPath)
{
    const QString path = archivefiles::folderFilePath(appPath, m_fileName);
    if (path.isEmpty()) {
        // Nothing can be stored under this name, so there is nothing to read either.
        m_itCounter = 0;
        return FileResult::success();
    }
    const auto file = archivefiles::readRecordFile(path, archivefiles::FolderRecordSize);
    if (!file.result) {
        m_unread = true;
        return file.result;
    }
    m_unread = false;
    if (!file.exists) {
        // An empty file in its place, as a folder without bookmarks has; failing to
        // create it loses nothing.
        (void)filestore::replace(path, {});
        m_itCounter = 0;
        return FileResult::success();
    }
    int maxNr = 0;
    auto bookmarks = archivefiles::parseFolder(file.data, m_nr, &maxNr);
    if (bookmarks->isEmpty()) {
        m_itCounter = 0;
        return FileResult::success();
    }
    // Equal to the count for any file this program wrote; the highest number when a
    // damaged file gave out others, so GetNewKey never repeats one.
    m_itCounter = qint16(qMax(bookmarks->Count(), maxNr));
    m_colBookmark = std::move(bookmarks);
    return FileResult::success();
}
