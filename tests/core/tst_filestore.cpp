// Atomic replacement: the old file survives every failing step, and every failure
// comes back with a reason that names the file.

#include "core/filestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using filestore::FileOp;

Q_DECLARE_METATYPE(filestore::FileOp)

class tst_filestore : public QObject
{
    Q_OBJECT

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void cleanup() { filestore::setFaultHook({}); }

    void replaceWritesAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.bin"_s);
        QVERIFY(filestore::replace(path, "first"));
        QVERIFY(filestore::replace(path, "second, longer"));
        QVERIFY(filestore::replace(path, "3"));
        QCOMPARE(contents(path), QByteArray("3"));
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
        filestore::setFaultHook([op](FileOp o, const QString&) { return o == op; });

        const FileResult r = filestore::replace(path, "new content");
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(u"Pref.mbp"_s), qPrintable(r.error));
        QCOMPARE(contents(path), QByteArray("old content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Pref.mbp"_s});
    }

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
        QVERIFY(filestore::replace(dir.filePath(u"plain"_s), "x"));
        const FileResult r = filestore::replace(dir.filePath(relative), "data");
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(QFileInfo(dir.filePath(u"sub"_s)).isDir());
        QCOMPARE(contents(dir.filePath(u"plain"_s)), QByteArray("x"));
    }

    void readAndRemove()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"r.bin"_s);
        auto missing = filestore::read(path);
        QVERIFY(missing.result.ok);
        QVERIFY(!missing.exists);

        QVERIFY(filestore::replace(path, "0123456789"));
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
};

QTEST_GUILESS_MAIN(tst_filestore)
#include "tst_filestore.moc"
