// Atomic replacement: the old file survives every failing step, and every failure
// comes back with a reason that names the file.

#include "core/filestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using filestore::FileOp;

// Lets the enum sit in a test table: addColumn and QFETCH store each cell by its metatype.
Q_DECLARE_METATYPE(filestore::FileOp)

class tst_filestore : public QObject
{
    Q_OBJECT

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives a marker instead of empty bytes, so a comparison
        // tells a lost file from an emptied one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Runs after each data row, failed ones too. Hook and private folder outlive a single test,
    // and one hook captures locals of its test by reference, so neither may stay set for the next
    // row.
    void cleanup()
    {
        filestore::setFaultHook({});
        filestore::setPrivateFolder({});
    }

    void replaceWritesAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.bin"_s);
        QVERIFY(filestore::replace(path, "first"));
        QVERIFY(filestore::replace(path, "second, longer"));
        // Shorter than what it replaces: any tail left of "second, longer" would show in the
        // comparison.
        QVERIFY(filestore::replace(path, "3"));
        QCOMPARE(contents(path), QByteArray("3"));
        // Hidden files are listed as well, so a temporary whose name starts with a dot would also
        // be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.bin"_s});
    }

    void failingStepKeepsOldFile_data()
    {
        QTest::addColumn<FileOp>("op");
        QTest::newRow("open") << FileOp::Open;
        QTest::newRow("write") << FileOp::Write;
        QTest::newRow("flush") << FileOp::Flush;
        QTest::newRow("rename") << FileOp::Rename;
    }
    void failingStepKeepsOldFile()
    {
        QFETCH(FileOp, op);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Pref.mbp"_s);
        QVERIFY(filestore::replace(path, "old content"));
        // Returning true makes that step fail. The hook goes in only after the old content is
        // written, or that first replace would fail too.
        filestore::setFaultHook([op](FileOp o, const QString&) { return o == op; });

        const FileResult r = filestore::replace(path, "new content");
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(u"Pref.mbp"_s), qPrintable(r.error));
        QCOMPARE(contents(path), QByteArray("old content"));
        // The temporary must be gone after a failure as well, whichever step it was.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Pref.mbp"_s});
    }

    void sequenceFailingStepKeepsOnlyThatFile_data()
    {
        QTest::addColumn<FileOp>("op");
        QTest::addColumn<QString>("failing");
        // Three files times four steps give twelve rows, such as "b.bin write", so the failure
        // falls at the start, in the middle and at the end of the sequence.
        for (const char* file : {"a.bin", "b.bin", "c.bin"}) {
            for (auto [op, name] : {std::pair{FileOp::Open, "open"},
                                    {FileOp::Write, "write"},
                                    {FileOp::Flush, "flush"},
                                    {FileOp::Rename, "rename"}})
                QTest::addRow("%s %s", file, name) << op << QString::fromLatin1(file);
        }
    }
    void sequenceFailingStepKeepsOnlyThatFile()
    {
        // Files replaced in a row: each one's result comes in order, the one that fails
        // keeps its old content, the others get their new one, and no temporary stays.
        QFETCH(FileOp, op);
        QFETCH(QString, failing);
        QTemporaryDir dir;
        const QStringList names{u"a.bin"_s, u"b.bin"_s, u"c.bin"_s};
        for (const QString& n : names)
            QVERIFY(filestore::replace(dir.filePath(n), "old " + n.toLatin1()));
        QStringList steps;
        // Logs each step before deciding on it, so a step that is made to fail is still in the
        // list. The path has to be the target's and not the temporary's, as the file name is
        // compared with the row's.
        filestore::setFaultHook([&](FileOp o, const QString& path) {
            steps << QFileInfo(path).fileName() + u' ' + QString::number(int(o));
            return o == op && QFileInfo(path).fileName() == failing;
        });
        QStringList results;
        {
            // The block has no call to finish(): leaving it destroys the sequence, which must
            // deliver all outstanding results before they are counted. The results list is
            // declared outside because the callbacks still write to it then.
            filestore::Sequence files;
            for (const QString& n : names) {
                files.add(dir.filePath(n), "new " + n.toLatin1(), [&results, n](const FileResult& r) {
                    results << n + (r ? u" ok"_s : u" failed: "_s + r.error);
                });
            }
        }
        // Checked before the loop, which indexes the list up to 2.
        QCOMPARE(results.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString& n = names[i];
            // With b.bin failing, the list has to begin its entries with "a.bin ok", "b.bin
            // failed: " and "c.bin ok", in that order.
            QVERIFY2(results[i].startsWith(n + (n == failing ? u" failed: "_s : u" ok"_s)),
                     qPrintable(results[i]));
            QCOMPARE(contents(dir.filePath(n)), (n == failing ? "old " : "new ") + n.toLatin1());
        }
        QVERIFY2(results[names.indexOf(failing)].contains(failing), qPrintable(results.join(u'\n')));
        // entryList sorts by name by default, which is the order the names were given in.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
        // Each file is flushed and renamed before the next one is opened.
        const int open = int(FileOp::Open), rename = int(FileOp::Rename);
        // indexOf gives -1 for a step that was not reached: when a.bin fails on opening, its
        // rename is missing and there is no order to check. A rename made to fail is logged and
        // still has to come before b.bin is opened.
        QVERIFY2(steps.indexOf(u"a.bin %1"_s.arg(rename)) < 0 ||
                     steps.indexOf(u"a.bin %1"_s.arg(rename)) < steps.indexOf(u"b.bin %1"_s.arg(open)),
                 qPrintable(steps.join(u", "_s)));
        QVERIFY2(steps.indexOf(u"b.bin %1"_s.arg(rename)) < 0 ||
                     steps.indexOf(u"b.bin %1"_s.arg(rename)) < steps.indexOf(u"c.bin %1"_s.arg(open)),
                 qPrintable(steps.join(u", "_s)));
    }

    // These failures come from the file system itself, with no hook set.
    void realFailuresAreReported_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder of that name") << u"sub"_s;
        QTest::newRow("missing folder") << u"nowhere/x.bin"_s;
        QTest::newRow("parent is a file") << u"plain/x.bin"_s;
    }
    void realFailuresAreReported()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
        // A plain file that the row "plain/x.bin" then uses as if it were a folder.
        QVERIFY(filestore::replace(dir.filePath(u"plain"_s), "x"));
        const FileResult r = filestore::replace(dir.filePath(relative), "data");
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Whatever stood in the way has to survive the failed save: the folder is still a folder,
        // the file keeps its byte.
        QVERIFY(QFileInfo(dir.filePath(u"sub"_s)).isDir());
        QCOMPARE(contents(dir.filePath(u"plain"_s)), QByteArray("x"));
    }

    // A name is ours when something stands before ".tamarex-", exactly 16 lower-case hex digits
    // follow, and ".tmp" ends it. The rows marked false each break this in some way.
    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("index") << u"Book.bkm.tamarex-0123456789abcdef.tmp"_s << true;
        QTest::newRow("preferences") << u"Pref.mbp.tamarex-fedcba9876543210.tmp"_s << true;
        // The leading dot belongs to the file's own name ".x", so this counts, while the row with
        // nothing at all before the tag does not.
        QTest::newRow("hidden file") << u".x.tamarex-0000000000000000.tmp"_s << true;
        QTest::newRow("another program's") << u"Book.bkm.Ab12Cd"_s << false;
        QTest::newRow("backup") << u"Book.bkm.bak"_s << false;
        QTest::newRow("upper case") << u"Book.bkm.tamarex-0123456789ABCDEF.tmp"_s << false;
        QTest::newRow("15 digits") << u"Book.bkm.tamarex-0123456789abcde.tmp"_s << false;
        QTest::newRow("17 digits") << u"Book.bkm.tamarex-0123456789abcdef0.tmp"_s << false;
        QTest::newRow("not hex") << u"Book.bkm.tamarex-0123456789abcdeg.tmp"_s << false;
        QTest::newRow("trailing") << u"Book.bkm.tamarex-0123456789abcdef.tmp~"_s << false;
        QTest::newRow("no file name") << u".tamarex-0123456789abcdef.tmp"_s << false;
        QTest::newRow("folder file") << u"1.bkm"_s << false;
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QCOMPARE(filestore::isTemporaryName(name), ours);
        QTemporaryDir dir;
        // The file is made with replace itself, which has to leave it under the requested name
        // even where that name looks like a temporary's.
        QVERIFY(filestore::replace(dir.filePath(name), "x"));
        // The sweep has to agree with the name check: one file removed and gone for a name of
        // ours, none removed and the file still there for another.
        QCOMPARE(filestore::removeStaleTemporaries(dir.path()), ours ? 1 : 0);
        QCOMPARE(QFile::exists(dir.filePath(name)), !ours);
    }

    void onlyStalePlainFilesAreRemoved()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString stale = u"Book.bkm.tamarex-0123456789abcdef.tmp"_s;
        // A folder, and a link to a file elsewhere, of a temporary's name stay.
        QVERIFY(QDir(dir.path()).mkdir(u"1.bkm.tamarex-0123456789abcdef.tmp"_s));
        QVERIFY(filestore::replace(outside.filePath(u"target"_s), "keep"));
        QVERIFY(QFile::link(outside.filePath(u"target"_s),
                            dir.filePath(u"2.bkm.tamarex-0123456789abcdef.tmp"_s)));
        // One that a save still holds stays until that save lets go of it.
        QVERIFY(filestore::replace(dir.filePath(stale), "partial"));
        // A lock made with flock belongs to this open file, so it holds off the sweep even though
        // both run in the same process. Opening for reading is enough to take it.
        const int held = ::open(QFile::encodeName(dir.filePath(stale)).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        // Three entries have a matching name here, the folder, the link and the locked file, and
        // none may be counted.
        QCOMPARE(filestore::removeStaleTemporaries(dir.path()), 0);
        QVERIFY(QFile::exists(dir.filePath(stale)));
        ::close(held);
        // Closing the descriptor dropped the lock, so just this one file goes; folder and link
        // stay for good.
        QCOMPARE(filestore::removeStaleTemporaries(dir.path()), 1);
        QVERIFY(!QFile::exists(dir.filePath(stale)));
        QVERIFY(QFileInfo(dir.filePath(u"1.bkm.tamarex-0123456789abcdef.tmp"_s)).isDir());
        QVERIFY(QFileInfo(dir.filePath(u"2.bkm.tamarex-0123456789abcdef.tmp"_s)).isSymLink());
        // The link must not have been followed either: the file it points to, outside the folder,
        // is intact.
        QCOMPARE(contents(outside.filePath(u"target"_s)), QByteArray("keep"));
    }

    void killedSaveLeavesOnlyAStaleTemporary()
    {
        // A save killed just before its rename: the old file is whole, and the one other
        // file is a temporary that the cleanup removes.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Book.bkm"_s);
        QVERIFY(filestore::replace(path, "old"));
        // The save runs in a child process, so the kill ends that one and the test goes on. The
        // hook set there is the child's own copy.
        const pid_t pid = fork();
        if (pid == 0) {
            // SIGKILL cannot be caught, so no destructor or error path gets to tidy up. The hook
            // is asked before the rename takes place, which is why the old file must still be
            // there.
            filestore::setFaultHook([](FileOp op, const QString&) {
                if (op == FileOp::Rename)
                    ::raise(SIGKILL);
                return false;
            });
            (void)filestore::replace(path, "new content"); // killed inside, never returns
            ::_exit(0);
        }
        QVERIFY(pid > 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // False if the child got as far as its normal exit, which would mean that the hook was
        // never asked about a rename.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(contents(path), QByteArray("old"));
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.size(), 2);
        // Takes whichever of the two is not the book, without relying on the sort order.
        const QString temp = names.at(names.at(0) == u"Book.bkm"_s ? 1 : 0);
        QVERIFY2(filestore::isTemporaryName(temp) && temp.startsWith(u"Book.bkm."_s), qPrintable(temp));
        // By the time of the rename the temporary already holds the complete new content.
        QCOMPARE(contents(dir.filePath(temp)), QByteArray("new content"));
        // The kernel closes a dead process's files and drops their locks, so nothing holds this
        // temporary back from the sweep.
        QCOMPARE(filestore::removeStaleTemporaries(dir.path()), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Book.bkm"_s});
    }

    void longNames()
    {
        // The longest name a folder takes, in letters of two and three bytes.
        QTemporaryDir dir;
        // 127 times two bytes is 254, 85 times three is 255, the usual limit for a file name. The
        // 29 bytes of tag, digits and ending no longer fit behind such a name, so a temporary
        // cannot simply append them.
        for (const QString& name : {QString(127, u'ä'), QString(85, u'€')}) {
            QVERIFY(filestore::replace(dir.filePath(name), "x"));
            QCOMPARE(contents(dir.filePath(name)), QByteArray("x"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void replaceKeepsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Pref.mbp"_s);
        QVERIFY(filestore::replace(path, "one"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The content arrives in a new file that is renamed into place, so the mode set above has
        // to be carried over to it.
        QVERIFY(filestore::replace(path, "two"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        const QString link = dir.filePath(u"link"_s);
        QVERIFY(QFile::link(path, link));
        // Saving through a link has to change the file it points to. A rename onto the link itself
        // would turn it into a plain file and leave the target at "two".
        QVERIFY(filestore::replace(link, "three"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(path), QByteArray("three"));
    }

    // The program folder's files are its owner's alone, whatever the umask lets through;
    // elsewhere (an export) a file keeps the mode it has, or the usual one.
    void programFolderFilesArePrivate_data()
    {
        QTest::addColumn<QString>("file"); // relative to the program folder
        QTest::addColumn<int>("before");   // -1: new file
        QTest::addColumn<bool>("sequence");
        QTest::addColumn<int>("after");
        QTest::newRow("new") << u"Pref.mbp"_s << -1 << false << 0600;
        QTest::newRow("old, open to all") << u"Sitzung.json"_s << 0644 << false << 0600;
        QTest::newRow("old, group") << u"Book.bkm"_s << 0640 << false << 0600;
        QTest::newRow("archive save, new") << u"1.bkm"_s << -1 << true << 0600;
        QTest::newRow("archive save, old") << u"2.bkm"_s << 0664 << true << 0600;
        // With the umask of 022 set in the test, the usual 0666 becomes 0644.
        QTest::newRow("export beside it, new") << u"../Export.html"_s << -1 << false << 0644;
        QTest::newRow("export beside it, old") << u"../Export.txt"_s << 0664 << false << 0664;
        // Only files directly in the program folder are made private; one level down a file keeps
        // its mode.
        QTest::newRow("in a subfolder") << u"sub/x.txt"_s << 0644 << false << 0644;
    }
    void programFolderFilesArePrivate()
    {
        QFETCH(QString, file);
        QFETCH(int, before);
        QFETCH(bool, sequence);
        QFETCH(int, after);
        // A fixed umask makes the expected modes independent of who runs the test. The guard puts
        // the old one back even when a check returns early.
        const mode_t savedMask = ::umask(022);
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(u"prog/sub"_s));
        const QString folder = root.filePath(u"prog"_s);
        // Cleaning turns "prog/../Export.html" into a plain path beside the program folder.
        const QString path = QDir::cleanPath(QDir(folder).filePath(file));
        if (before >= 0) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.close();
            // Set with chmod, since a mode given on creation would pass through the umask and 0664
            // would end as 0644.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        // Named as the program names it: a relative, uncleaned folder still counts.
        const QString savedCwd = QDir::currentPath();
        // Declared after the temporary folder, so it runs first and the process has left that
        // folder before it is deleted.
        const auto restoreCwd = qScopeGuard([savedCwd] { QDir::setCurrent(savedCwd); });
        QVERIFY(QDir::setCurrent(root.path()));
        // The relative name only makes sense once the current folder is set. The files are named
        // by absolute path, so both forms have to be recognised as the same place.
        filestore::setPrivateFolder(u"./prog/"_s);
        if (sequence) {
            bool written = false;
            filestore::Sequence files;
            files.add(path, "data", [&written](const FileResult& r) { written = bool(r); });
            // The sequence is still alive here, so finish() is what makes the callback run before
            // its flag is read.
            files.finish();
            QVERIFY(written);
        } else {
            QVERIFY(filestore::replace(path, "data"));
        }
        QCOMPARE(contents(path), QByteArray("data"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), after);
    }

    void readAndRemove()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"r.bin"_s);
        auto missing = filestore::read(path);
        // A file that does not exist is no error: the result is ok and only the exists flag tells.
        // A first start without any files relies on such a distinction.
        QVERIFY(missing.result.ok);
        QVERIFY(!missing.exists);

        QVERIFY(filestore::replace(path, "0123456789"));
        // The second argument caps what is read: 4 of the 10 bytes come back, and that is no
        // failure.
        auto part = filestore::read(path, 4);
        QVERIFY(part.exists);
        QCOMPARE(part.data, QByteArray("0123"));

        QVERIFY(QDir(dir.path()).mkdir(u"d"_s));
        auto folder = filestore::read(dir.filePath(u"d"_s));
        QVERIFY(!folder.result.ok);

        QVERIFY(filestore::remove(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(filestore::remove(path)); // already gone
    }

    // Every program file is read through here: anything but a plain file is refused
    // at once, so a FIFO cannot block and a device cannot feed bytes for ever.
    void readRefusesWhatIsNoPlainFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << u"folder"_s << u"Unter diesem Namen besteht ein Ordner."_s;
        QTest::newRow("fifo") << u"fifo"_s << u"Unter diesem Namen besteht keine gewöhnliche Datei."_s;
        QTest::newRow("link to a device")
            << u"device"_s << u"Unter diesem Namen besteht keine gewöhnliche Datei."_s;
        QTest::newRow("socket") << u"socket"_s << u"Unter diesem Namen besteht keine gewöhnliche Datei."_s;
        // An empty reason marks the row that must succeed: a link is judged by what it leads to,
        // not refused for being one.
        QTest::newRow("link to a plain file") << u"link"_s << QString();
    }
    void readRefusesWhatIsNoPlainFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Book.bkm"_s);
        const QByteArray native = QFile::encodeName(path);
        if (kind == u"folder") {
            QVERIFY(QDir(dir.path()).mkdir(u"Book.bkm"_s));
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == u"device") {
            QCOMPARE(::symlink("/dev/zero", native.constData()), 0);
        } else if (kind == u"socket") {
            // Binding creates an entry of socket type in the folder, and it stays there after the
            // descriptor is closed.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, native.constData(), sizeof(addr.sun_path));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
            ::close(fd);
        } else {
            QVERIFY(filestore::replace(dir.filePath(u"real"_s), "bytes"));
            // The relative target is looked up from the link's own folder, so the current folder
            // does not matter.
            QCOMPARE(::symlink("real", native.constData()), 0);
        }
        const filestore::ReadResult r = filestore::read(path);
        // Set for refused entries too, since something does stand under that name; a caller can
        // tell this from a missing file.
        QVERIFY(r.exists);
        if (reason.isEmpty()) {
            QVERIFY(r.result.ok);
            QCOMPARE(r.data, QByteArray("bytes"));
        } else {
            // The whole sentence is compared, so both the path and the exact reason have to reach
            // the user.
            QCOMPARE(r.result.error,
                     u"Die Datei \u201E%1\u201C konnte nicht gelesen werden: %2"_s.arg(path, reason));
            QVERIFY(r.data.isEmpty());
        }
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_filestore)
#include "tst_filestore.moc"
