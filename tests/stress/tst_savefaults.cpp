// Every save, with each of its file operations failing in turn. A first run records
// the operations the save performs; then one run per operation makes exactly that one
// fail. After each, every file on disk must be its complete old or complete new
// version (no partial file, no stray temporary file), an index that is still the old
// one must still find every file it names, the failure must come back with a reason
// and the model must still count as changed, so that the next save, without the
// fault, leaves exactly what a save without any fault would have left.

#include "archive/book.h"
#include "core/filestore.h"
#include "settings/prefer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using filestore::FileOp;

namespace {

using Files = QMap<QString, QByteArray>;

Files snapshot(const QString& dir)
{
    Files out;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.insert(name, f.readAll());
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

std::shared_ptr<Thema> folder(int key, int bookmarks, const QString& tag)
{
    auto t = std::make_shared<Thema>();
    t->setNr(key);
    t->setSequenz(key);
    t->setFileName(u"%1.bkm"_s.arg(key));
    t->setDirName(u"Ordner %1"_s.arg(key));
    auto c = std::make_shared<BookmarkCollection>();
    for (int i = 1; i <= bookmarks; ++i) {
        auto b = std::make_shared<Bookmark>();
        b->setNr(qint16(i));
        b->setTitel(u"%1 %2/%3"_s.arg(tag).arg(key).arg(i));
        b->setUrl(u"http://127.0.0.1/%1/%2"_s.arg(key).arg(i));
        c->Add(b);
    }
    t->setColBookmark(c);
    return t;
}

// Four saved folders; the archive's folder numbers are the keys.
void saveStart(Book& book)
{
    auto folders = std::make_shared<ThemaCollection>();
    for (int k = 1; k <= 4; ++k)
        folders->Add(folder(k, 3, u"alt"_s));
    book.setColThema(folders);
    QVERIFY(book.SaveAllThema());
    QVERIFY(!book.anyEdit());
}

// One save: `prepare` builds the old state on disk and the change in memory, `save`
// writes it, `pending` says whether the model still counts as changed.
struct Scenario
{
    std::function<void(const QString& dir)> prepare;
    std::function<FileResult()> save;
    std::function<bool()> pending;
    std::function<FileResult()> retry; // empty: save again
};

// Builds a scenario over fresh objects each time it is asked.
using ScenarioFactory = std::function<Scenario()>;

struct Recorder
{
    QList<std::pair<FileOp, QString>> ops;
    int failAt = -1;
};

} // namespace

Q_DECLARE_METATYPE(ScenarioFactory)

class tst_savefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { filestore::setFaultHook({}); }

    void everyOperationFails_data()
    {
        QTest::addColumn<ScenarioFactory>("factory");

        QTest::newRow("Pref.mbp") << ScenarioFactory([] {
            auto pref = std::make_shared<Prefer>(QString(), QString());
            Scenario s;
            s.prepare = [pref](const QString& dir) {
                *pref = Prefer(dir, u"/lizenz"_s);
                pref->setDefaults();
                // Bytes behind the record belong to someone else and must survive.
                writeFile(pref->filePath(), pref->toRecord() + QByteArray("fremde Daten", 12));
                pref->setHomeUrl(u"http://127.0.0.1/neu"_s);
                pref->setHistoryRows(12);
                pref->setToolbar(false);
            };
            s.save = [pref] { return pref->SavePref(); };
            s.pending = [] { return true; }; // Prefer keeps no changed flag
            return s;
        });

        // Changed bookmarks, a renamed folder, a new folder and a removed one.
        QTest::newRow("SaveAllThema") << ScenarioFactory([] {
            auto holder = std::make_shared<std::shared_ptr<Book>>();
            Scenario s;
            s.prepare = [holder](const QString& dir) {
                *holder = std::make_shared<Book>(dir);
                Book& b = **holder;
                saveStart(b);
                auto f = b.colThema();
                f->Item(1)->colBookmark()->Remove(2);
                f->Item(1)->setIsEdit(true);
                f->Item(2)->setDirName(u"Umbenannt"_s);
                f->Remove(3);
                const KeyResult k = b.GetNewKey();
                QVERIFY(k.ok);
                auto t = folder(k.key, 5, u"neu"_s);
                t->setIsEdit(true);
                f->Insert(1, t);
                b.setIsEdit(true);
            };
            s.save = [holder] { return (*holder)->SaveAllThema(); };
            s.pending = [holder] { return (*holder)->anyEdit(); };
            return s;
        });

        QTest::newRow("DeleteThema") << ScenarioFactory([] {
            auto holder = std::make_shared<std::shared_ptr<Book>>();
            Scenario s;
            s.prepare = [holder](const QString& dir) {
                *holder = std::make_shared<Book>(dir);
                saveStart(**holder);
            };
            s.save = [holder] { return (*holder)->DeleteThema(2); };
            s.pending = [holder] { return (*holder)->anyEdit(); };
            // Deleting again would take the next folder: the retry is a plain save.
            s.retry = [holder] { return (*holder)->SaveAllThema(); };
            return s;
        });
    }

    void everyOperationFails()
    {
        QFETCH(ScenarioFactory, factory);

        // The save without faults: which operations it performs, and what it leaves.
        QTemporaryDir cleanDir;
        Scenario clean = factory();
        clean.prepare(cleanDir.path());
        const Files oldFiles = snapshot(cleanDir.path());
        auto rec = std::make_shared<Recorder>();
        filestore::setFaultHook([rec](FileOp op, const QString& path) {
            rec->ops.append({op, QFileInfo(path).fileName()});
            return int(rec->ops.size()) - 1 == rec->failAt;
        });
        QVERIFY(clean.save());
        if (QTest::currentDataTag() != QByteArray("Pref.mbp"))
            QVERIFY(!clean.pending());
        const Files newFiles = snapshot(cleanDir.path());
        const auto ops = rec->ops;
        QVERIFY(ops.size() >= 2);
        QVERIFY(oldFiles != newFiles);
        qInfo("%d file operations, each failed once", int(ops.size()));

        for (int i = 0; i < ops.size(); ++i) {
            const QString what =
                u"failing operation %1 (%2 on %3)"_s.arg(i).arg(int(ops[i].first)).arg(ops[i].second);
            QTemporaryDir dir;
            Scenario s = factory();
            rec->failAt = -1;
            s.prepare(dir.path());
            QCOMPARE(snapshot(dir.path()), oldFiles);
            rec->ops.clear();
            rec->failAt = i;
            const FileResult r = s.save();
            rec->failAt = -1;
            QVERIFY2(!r, qPrintable(what));
            QVERIFY2(!r.error.isEmpty(), qPrintable(what));
            QVERIFY2(s.pending(), qPrintable(what));

            const Files now = snapshot(dir.path());
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const bool isOld = oldFiles.contains(it.key()) && oldFiles[it.key()] == it.value();
                const bool isNew = newFiles.contains(it.key()) && newFiles[it.key()] == it.value();
                QVERIFY2(isOld || isNew, qPrintable(what + u": "_s + it.key() + u" is neither version"_s));
            }
            // Nothing the old and the new version both have may go missing, and an
            // index that is still the old one finds every file it names.
            for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it) {
                if (newFiles.contains(it.key()))
                    QVERIFY2(now.contains(it.key()), qPrintable(what + u": lost "_s + it.key()));
            }
            if (now.value(u"Book.bkm"_s) == oldFiles.value(u"Book.bkm"_s) &&
                oldFiles.contains(u"Book.bkm"_s)) {
                for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
                    QVERIFY2(now.contains(it.key()), qPrintable(what + u": old index lost "_s + it.key()));
            }

            // The next save without the fault completes the job.
            QVERIFY2(s.retry ? s.retry() : s.save(), qPrintable(what));
            QVERIFY2(snapshot(dir.path()) == newFiles, qPrintable(what + u": retry differs"_s));
        }
    }
};

QTEST_GUILESS_MAIN(tst_savefaults)
#include "tst_savefaults.moc"
