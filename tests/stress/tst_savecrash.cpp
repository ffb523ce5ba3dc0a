// A save killed at a random moment. A forked child runs Book::SaveAllThema over a
// large archive and is killed with SIGKILL after a random delay within the time a save
// takes; then the archive on disk must load completely, every folder as its old or its
// new version, never a short or mixed file. The two versions alternate, so each round
// starts from whatever the last kill left. TAMAREX_CRASH_KILLS sets the number of
// rounds (1000 unless set). A killed save may leave its temporary file; the next load
// must have removed it.

#include "archive/book.h"
#include "core/filestore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Enough folders that most kills land between two files of a save, few enough that a
// thousand saves stay quick where every file is flushed to disk.
constexpr int kFolders = 40;

// Version 0 and 1 of the same archive: other folder names, other titles and one
// bookmark more in version 1, so a short file can never pass for the other version.
std::shared_ptr<ThemaCollection> version(int v)
{
    auto folders = std::make_shared<ThemaCollection>();
    for (int k = 1; k <= kFolders; ++k) {
        auto t = std::make_shared<Thema>();
        t->setNr(k);
        t->setSequenz(k);
        t->setFileName(u"%1.bkm"_s.arg(k));
        t->setDirName(u"Ordner %1 Fassung %2"_s.arg(k).arg(v));
        auto c = std::make_shared<BookmarkCollection>();
        for (int i = 1; i <= 40 + v; ++i) {
            auto b = std::make_shared<Bookmark>();
            b->setNr(qint16(i));
            b->setTitel(u"Fassung %1 Ordner %2 Nr %3"_s.arg(v).arg(k).arg(i));
            b->setUrl(u"http://127.0.0.1/%1/%2/%3"_s.arg(v).arg(k).arg(i));
            b->setInfo(u"Beschreibung äöü %1"_s.arg(i));
            c->Add(b);
        }
        t->setColBookmark(c);
        t->setIsEdit(true);
        folders->Add(t);
    }
    return folders;
}

// Which version the loaded folder is: 0 or 1, -1 for neither.
int whichVersion(const Thema& loaded, const std::shared_ptr<ThemaCollection> versions[2], int pos)
{
    const auto bookmarks = loaded.colBookmark();
    for (int v = 0; v < 2; ++v) {
        const auto expected = versions[v]->Item(pos)->colBookmark();
        if (!bookmarks || bookmarks->Count() != expected->Count())
            continue;
        bool same = true;
        for (int i = 1; same && i <= expected->Count(); ++i) {
            const auto a = bookmarks->Item(i);
            const auto b = expected->Item(i);
            same = a->Nr() == b->Nr() && a->Titel() == b->Titel() && a->Url() == b->Url() &&
                   a->Info() == b->Info();
        }
        if (same)
            return v;
    }
    return -1;
}

// Forks a child that saves `target` into `dir`; kills it after `delayUs` unless that
// is negative. Returns the child's exit status.
int saveInChild(const QString& dir, const std::shared_ptr<ThemaCollection>& target, qint64 delayUs)
{
    for (const auto& t : *target)
        t->setIsEdit(true);
    const pid_t pid = fork();
    if (pid == 0) {
        Book book(dir);
        book.setColThema(target);
        book.setIsEdit(true);
        _exit(book.SaveAllThema() ? 0 : 1);
    }
    if (pid < 0)
        return -1;
    if (delayUs >= 0) {
        if (delayUs > 0)
            usleep(useconds_t(delayUs));
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

class tst_savecrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void killedSave()
    {
        const int rounds = qEnvironmentVariableIsSet("TAMAREX_CRASH_KILLS")
                               ? qEnvironmentVariableIntValue("TAMAREX_CRASH_KILLS")
                               : 1000;
        QTemporaryDir dir;
        const std::shared_ptr<ThemaCollection> versions[2] = {version(0), version(1)};

        // Version 0 complete on disk; the time of a whole save sets the kill window.
        QElapsedTimer timer;
        timer.start();
        const int first = saveInChild(dir.path(), versions[0], -1);
        QVERIFY(WIFEXITED(first) && WEXITSTATUS(first) == 0);
        const qint64 saveUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);

        const quint64 seed = qEnvironmentVariableIsSet("TAMAREX_SEED")
                                 ? qEnvironmentVariableIntValue("TAMAREX_SEED")
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        int mixed = 0;
        int completed = 0;
        int leftBehind = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString where = u"round %1, seed %2"_s.arg(round).arg(seed);
            const qint64 delay = qint64(rng.bounded(double(saveUs) * 1.1));
            const int status = saveInChild(dir.path(), versions[(round + 1) % 2], delay);
            if (WIFEXITED(status)) {
                QVERIFY2(WEXITSTATUS(status) == 0, qPrintable(where + u": the save failed"_s));
                ++completed;
            }

            const auto temporaries = [&] {
                int n = 0;
                for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                    n += filestore::isTemporaryName(name);
                return n;
            };
            leftBehind += temporaries();
            Book book(dir.path());
            const LoadResult loaded = book.LoadAllThema();
            QVERIFY2(loaded.result && loaded.found, qPrintable(where));
            // What the killed save left behind has gone with the load.
            QVERIFY2(temporaries() == 0, qPrintable(where));
            QVERIFY2(book.colThema()->Count() == kFolders, qPrintable(where));
            bool seen[2] = {false, false};
            for (int pos = 1; pos <= kFolders; ++pos) {
                const auto t = book.colThema()->Item(pos);
                QVERIFY2(t->LoadBookmarks(dir.path()), qPrintable(where));
                const int v = whichVersion(*t, versions, pos);
                QVERIFY2(v >= 0, qPrintable(where + u": folder %1 is neither version"_s.arg(pos)));
                QVERIFY2(t->DirName() == versions[0]->Item(pos)->DirName() ||
                             t->DirName() == versions[1]->Item(pos)->DirName(),
                         qPrintable(where + u": folder name %1"_s.arg(t->DirName())));
                seen[v] = true;
            }
            mixed += seen[0] && seen[1];
        }
        qInfo(
            "%d saves killed (%d of them halfway, %d finished first, %d temporary files removed by the next "
            "load), save time %lld us, seed %llu",
            rounds, mixed, completed, leftBehind, saveUs, seed);
    }
};

QTEST_GUILESS_MAIN(tst_savecrash)
#include "tst_savecrash.moc"
