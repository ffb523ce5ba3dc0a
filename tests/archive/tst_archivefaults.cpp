// Saving under failure: each file operation of a save fails in turn, and the files on
// disk stay as they were while the failure is reported and nothing counts as saved.

#include "archive/book.h"
#include "archivetestutil.h"
#include "core/filestore.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;
using filestore::FileOp;

// Lets FileOp travel through the QVariant-based test table, so eachStepFails_data() can declare a
// FileOp column and QFETCH can read it back.
Q_DECLARE_METATYPE(filestore::FileOp)

namespace {

// Two saved folders, then both changed in memory.
struct Archive
{
    // Declared before book, whose initializer calls dir.path(). Members are destroyed in reverse,
    // so the folder on disk outlives the Book that works in it.
    QTemporaryDir dir;
    Book book{dir.path()};
    // File name to content as of the constructor's save: each folder holds "alt" alone. A test
    // that finds these bytes again knows that the later changes did not reach the disk.
    QMap<QString, QByteArray> before;

    Archive()
    {
        auto folders = std::make_shared<ThemaCollection>();
        for (int k : {1, 2}) {
            auto t = std::make_shared<Thema>();
            t->setNr(k);
            t->setSequenz(k);
            t->setFileName(u"%1.bkm"_s.arg(k));
            t->setDirName(u"Ordner %1"_s.arg(k));
            t->setColBookmark(std::make_shared<BookmarkCollection>());
            add(*t, u"alt"_s);
            folders->Add(t);
        }
        book.setColThema(folders);
        QVERIFY(book.SaveAllThema());
        before = files();
        // From here on memory and disk differ. Each folder gains a second bookmark and a new name,
        // so the next save has both folder files and the index to write.
        for (const auto& t : *folders) {
            add(*t, u"neu"_s);
            t->setDirName(t->DirName() + u" geändert"_s);
        }
        book.setIsEdit(true);
    }

    static void add(Thema& t, const QString& titel)
    {
        auto b = std::make_shared<Bookmark>();
        // Numbers run from 1 in order of adding: "alt" gets 1, "neu" gets 2.
        b->setNr(qint16(t.colBookmark()->Count() + 1));
        b->setTitel(titel);
        b->setUrl(u"http://127.0.0.1/"_s + titel);
        t.colBookmark()->Add(b);
    }

    // Hidden files are listed too, so a leftover temporary with a leading dot would show in a
    // comparison. Directories are left out, which is why fileReplacedByDirectory() checks its
    // directory separately.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> out;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            out.insert(name, readAll(dir.filePath(name)));
        return out;
    }
    std::shared_ptr<Thema> folder(int pos) const { return book.colThema()->Item(pos); }
};

// Both the operation and the bare file name must match, so the same operation on the other files
// goes through. The hook stays installed until it is replaced or cleared.
void failOn(FileOp failing, const QString& name)
{
    filestore::setFaultHook(
        [=](FileOp op, const QString& path) { return op == failing && QFileInfo(path).fileName() == name; });
}

} // namespace

// Faults come from the filestore hook, except in fileReplacedByDirectory() and readOnlyFolder(),
// where the file system itself refuses. The cases that start from Archive have unsaved changes in
// both folders.
class tst_archivefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test runs this after every data row, also when a failed check left the test function
    // early, so no fault carries over into the next row.
    void cleanup() { filestore::setFaultHook({}); }

    void eachStepFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileOp>("op");
        // Three files times four operations give twelve rows, named like "1.bkm open" or "Book.bkm
        // rename".
        for (const QString& file : {u"1.bkm"_s, u"2.bkm"_s, u"Book.bkm"_s}) {
            for (auto [op, name] : {std::pair{FileOp::Open, "open"},
                                    {FileOp::Write, "write (disk full)"},
                                    {FileOp::Flush, "flush"},
                                    {FileOp::Rename, "rename"}})
                QTest::addRow("%s %s", qPrintable(file), name) << file << op;
        }
    }
    void eachStepFails()
    {
        QFETCH(QString, file);
        QFETCH(FileOp, op);
        Archive a;
        failOn(op, file);
        const FileResult r = a.book.SaveAllThema();
        QVERIFY(!r);
        QVERIFY2(r.error.contains(file), qPrintable(r.error));

        // The file that failed is exactly the old one, and no temporary file is left.
        const auto after = a.files();
        QCOMPARE(after.value(file), a.before.value(file));
        // Equal key lists mean that no file was added and none went missing. Contents are compared
        // for the failing file alone, because the other folder file may have been written by this
        // save.
        QCOMPARE(after.keys(), a.before.keys());
        QVERIFY(a.book.IsEdit());
        QVERIFY(a.book.anyEdit());
        if (file != u"Book.bkm"_s) {
            // One failing folder does not stop the other: 3 - failed is the other position (1
            // gives 2, 2 gives 1), and that folder must count as saved.
            const int failed = file == u"1.bkm"_s ? 1 : 2;
            QVERIFY(a.folder(failed)->IsEdit());
            QVERIFY(!a.folder(3 - failed)->IsEdit());
        }

        // Once the fault is gone the next save writes everything.
        filestore::setFaultHook({});
        QVERIFY(a.book.SaveAllThema());
        QVERIFY(!a.book.anyEdit());
        // Two bookmarks, "alt" and "neu", make 2 * 722 = 1444 bytes, so a file still holding only
        // the old one would be half that size.
        QCOMPARE(readAll(a.dir.filePath(u"1.bkm"_s)).size(), 2 * 722);
        QCOMPARE(readAll(a.dir.filePath(u"2.bkm"_s)).size(), 2 * 722);
        QVERIFY(readAll(a.book.indexPath()).contains("Ordner 2 ge\xE4ndert"));
    }

    void fileReplacedByDirectory()
    {
        Archive a;
        QVERIFY(QFile::remove(a.dir.filePath(u"2.bkm"_s)));
        // A directory under the target name makes the save fail without any hook, since a file
        // cannot be renamed over a directory.
        QVERIFY(QDir(a.dir.path()).mkdir(u"2.bkm"_s));
        const FileResult r = a.book.SaveAllThema();
        QVERIFY(!r);
        QVERIFY(r.error.contains(u"2.bkm"_s));
        QVERIFY(a.book.IsEdit());
        QVERIFY(a.folder(2)->IsEdit());
        QVERIFY(QFileInfo(a.dir.filePath(u"2.bkm"_s)).isDir());
    }

    void readOnlyFolder()
    {
        Archive a;
        // Permission bits do not bind root; the immutable attribute does.
        struct Lock
        {
            QString path;
            bool immutable = false;
            // lock is declared after the Archive and so destroyed before it, which makes the
            // folder writable again in time for QTemporaryDir to delete it. The immutable
            // attribute has to go first, because it also blocks the change of permissions.
            ~Lock()
            {
                if (immutable)
                    QProcess::execute(u"chattr"_s, {u"-i"_s, path});
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        } lock{a.dir.path()};
        // Read and search permission stay, so files() can still list and read the folder for the
        // comparison below.
        QFile::setPermissions(lock.path, QFile::ReadOwner | QFile::ExeOwner);
        if (::access(qPrintable(lock.path), W_OK) == 0)
            lock.immutable = QProcess::execute(u"chattr"_s, {u"+i"_s, lock.path}) == 0;
        // Only a real attempt shows whether the lock holds: chattr may be missing or unsupported
        // by the file system. If the probe can be created, it is removed and the test is skipped.
        QFile probe(a.dir.filePath(u"probe"_s));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("cannot make a folder read-only here");
        }

        const FileResult r = a.book.SaveAllThema();
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(a.files(), a.before);
        QVERIFY(a.book.IsEdit());
        QVERIFY(a.folder(1)->IsEdit() && a.folder(2)->IsEdit());
    }

    void deleteFolderFileFails()
    {
        Archive a;
        a.folder(2)->setIsEdit(false);
        failOn(FileOp::Delete, u"1.bkm"_s);
        // The index is written before the file is deleted, so this fault strikes after the folder
        // is already out of the index. The book stays edited, and the next save repeats the
        // deletion.
        const FileResult r = a.book.DeleteThema(1);
        QVERIFY(!r);
        QVERIFY(r.error.contains(u"1.bkm"_s));
        // The index no longer lists it; the file waits for the next save.
        QCOMPARE(readAll(a.book.indexPath()).size(), 336);
        QVERIFY(QFileInfo::exists(a.dir.filePath(u"1.bkm"_s)));
        QVERIFY(a.book.IsEdit());

        filestore::setFaultHook({});
        QVERIFY(a.book.SaveAllThema());
        QVERIFY(!QFileInfo::exists(a.dir.filePath(u"1.bkm"_s)));
        QVERIFY(!a.book.IsEdit());
    }

    void deleteWhileIndexFails()
    {
        // The folder file goes only after the index stopped naming it.
        Archive a;
        failOn(FileOp::Rename, u"Book.bkm"_s);
        QVERIFY(!a.book.DeleteThema(1));
        QCOMPARE(a.files().value(u"1.bkm"_s), a.before.value(u"1.bkm"_s));
        QCOMPARE(a.files().value(u"Book.bkm"_s), a.before.value(u"Book.bkm"_s));
        // In memory the folder is gone although both files are unchanged. The edit flag records
        // that the disk still has to catch up.
        QCOMPARE(a.book.colThema()->Count(), 1);
        QVERIFY(a.book.IsEdit());
    }

    void unreadIndexIsNotSavedOver()
    {
        // A load that cannot read the index leaves nothing known that a save could
        // keep: it writes nothing until a load succeeds.
        Archive a;
        QVERIFY(a.book.SaveAllThema());
        const auto saved = a.files();
        QVERIFY(a.book.LoadAllThema().found);
        failOn(FileOp::Read, u"Book.bkm"_s);
        QVERIFY(!a.book.LoadAllThema().result);
        filestore::setFaultHook({});

        // Saved over the unread index, this collection would leave folder 3 as the only one listed
        // and folders 1 and 2 lost from it.
        auto other = std::make_shared<ThemaCollection>();
        auto t = std::make_shared<Thema>();
        t->setNr(3);
        t->setSequenz(3);
        t->setFileName(u"3.bkm"_s);
        t->setDirName(u"Neu"_s);
        other->Add(t);
        a.book.setColThema(other);
        a.book.setIsEdit(true);
        const FileResult r = a.book.SaveAllThema();
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!a.book.DeleteThema(1));
        QCOMPARE(a.files(), saved);

        // Once the index is read again, saving works as before.
        QVERIFY(a.book.LoadAllThema().found);
        // Two folders again, not the one set by hand: a successful load replaces the collection in
        // memory.
        QCOMPARE(a.book.colThema()->Count(), 2);
        QVERIFY(a.book.SaveAllThema());
        QCOMPARE(a.files(), saved);
    }

    void unreadFolderFileIsNeverReplaced()
    {
        Archive a;
        QVERIFY(a.book.SaveAllThema());
        const auto saved = a.files();
        // A second Book on the same directory starts without the bookmarks that a.book holds in
        // memory. Loading the index does not load them either; LoadBookmarks() does that for each
        // folder.
        Book book(a.dir.path());
        QVERIFY(book.LoadAllThema().found);
        failOn(FileOp::Read, u"2.bkm"_s);
        const auto one = book.colThema()->Item(1);
        const auto two = book.colThema()->Item(2);
        QVERIFY(one->LoadBookmarks(a.dir.path()));
        QVERIFY(!two->LoadBookmarks(a.dir.path()));
        filestore::setFaultHook({});
        // A null collection marks bookmarks that were not read, as distinct from a folder that is
        // known to be empty.
        QVERIFY(!two->colBookmark());

        // Renamed: only the index changes.
        two->setDirName(u"Umbenannt"_s);
        book.setIsEdit(true);
        QVERIFY(book.SaveAllThema());
        QCOMPARE(a.files().value(u"2.bkm"_s), saved.value(u"2.bkm"_s));
        QVERIFY(readAll(book.indexPath()).contains("Umbenannt"));

        // Given a bookmark anyway: its file is not replaced by that one alone.
        two->setColBookmark(std::make_shared<BookmarkCollection>());
        Archive::add(*two, u"neu"_s);
        two->setIsEdit(true);
        book.setIsEdit(true);
        const FileResult r = book.SaveAllThema();
        QVERIFY(!r);
        QVERIFY2(r.error.contains(u"Umbenannt"_s), qPrintable(r.error));
        QCOMPARE(a.files().value(u"2.bkm"_s), saved.value(u"2.bkm"_s));
        QCOMPARE(a.files().value(u"1.bkm"_s), saved.value(u"1.bkm"_s));
        QVERIFY(two->IsEdit());
    }

    void staleTemporariesGoAtTheNextLoad()
    {
        // What a save killed before its rename leaves behind is removed by the next
        // load; files that only look alike stay.
        Archive a;
        QVERIFY(a.book.SaveAllThema());
        const auto saved = a.files();
        // Removed are names ending in ".tamarex-", sixteen lowercase hex digits and ".tmp". The
        // part before that need not be a folder file or the index, as Pref.mbp shows.
        const QStringList stale{u"Book.bkm.tamarex-0123456789abcdef.tmp"_s,
                                u"2.bkm.tamarex-fedcba9876543210.tmp"_s,
                                u"Pref.mbp.tamarex-00000000000000ff.tmp"_s};
        // Each misses the pattern in one way: another random suffix, a backup, and hex digits in
        // upper case.
        const QStringList alike{u"Book.bkm.Ab12Cd"_s, u"1.bkm.bak"_s,
                                u"Book.bkm.tamarex-0123456789ABCDEF.tmp"_s};
        for (const QString& name : stale + alike)
            QVERIFY(writeAll(a.dir.filePath(name), "partial"));
        Book book(a.dir.path());
        QVERIFY(book.LoadAllThema().found);
        auto expected = saved;
        for (const QString& name : alike)
            expected.insert(name, "partial");
        QCOMPARE(a.files(), expected);
    }

    void defaultArchiveFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("backup") << u"1.bkm.bak"_s;
        QTest::newRow("folder file") << u"1.bkm"_s;
        QTest::newRow("index") << u"Book.bkm"_s;
    }
    void defaultArchiveFails()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        // A folder file without an index: InitArchive() finds no archive and creates the default
        // one, whose own folder file needs the name 1.bkm.
        const QByteArray leftover = folderRecord(1, "alt", "http://alt/", "");
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), leftover));
        failOn(FileOp::Write, file);
        Book book(dir.path());
        const LoadResult r = book.InitArchive();
        QVERIFY(!r.result);
        QVERIFY(!r.found);
        QVERIFY(r.result.error.contains(file));
        // The leftover survives: as it was, or copied before the default took its name.
        const QByteArray now = readAll(dir.filePath(u"1.bkm"_s));
        // Which side holds depends on the row. If the backup fails, 1.bkm must still be the
        // leftover; if the index fails, the default may already have taken 1.bkm, and the copy in
        // 1.bkm.bak counts.
        QVERIFY(now == leftover || readAll(dir.filePath(u"1.bkm.bak"_s)) == leftover);
        // An index with content would present the half-made default as a finished archive.
        QVERIFY(!QFileInfo::exists(book.indexPath()) || readAll(book.indexPath()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_archivefaults)
#include "tst_archivefaults.moc"
