// The session file Sitzung.json: its bytes, what is read from it, damaged and foreign
// files, and how often it is written (on a clock the test moves).

#include "core/filestore.h"
#include "settings/sessionstore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A session file as the documentation describes it: one window a line of `rows`.
QByteArray sessionFile(const char* running, const char* restore, const char* tabbed, int active,
                       const QList<QByteArray>& windows)
{
    // Keys stand in alphabetical order, the order in which Qt's JSON objects keep them. The flags
    // come in as text and go in unquoted, so "true" becomes a JSON boolean.
    QByteArray out = "{\n    \"active\": " + QByteArray::number(active) +
                     ",\n"
                     "    \"format\": \"Tamarex Sitzung\",\n"
                     "    \"restoreLastSession\": " +
                     restore + ",\n    \"running\": " + running + ",\n    \"tabbedView\": " + tabbed +
                     ",\n"
                     "    \"version\": 1,\n"
                     "    \"windows\": [\n";
    // A comma follows each window except the last. With no windows the loop adds nothing and the
    // list closes on the next line.
    for (qsizetype i = 0; i < windows.size(); ++i)
        out += windows[i] + (i + 1 < windows.size() ? ",\n" : "\n");
    out += "    ]\n}\n";
    return out;
}

// The arguments follow the order of QRect, but the keys are written alphabetically, so height
// comes before left. The address goes in as given and must already be escaped for JSON. There is
// no history key, which is what the writer is expected to produce for a window without a list.
QByteArray window(const QByteArray& address, int state, int left, int top, int width, int height)
{
    return "        {\n"
           "            \"address\": \"" +
           address + "\",\n            \"height\": " + QByteArray::number(height) +
           ",\n            \"left\": " + QByteArray::number(left) +
           ",\n            \"state\": " + QByteArray::number(state) +
           ",\n            \"top\": " + QByteArray::number(top) +
           ",\n            \"width\": " + QByteArray::number(width) + "\n        }";
}

// Chosen to exercise the writer: letters outside ASCII, quotation marks inside an address, a
// negative left edge and two different states.
const QList<SessionWindow> kTwo = {
    {u"http://a.test/"_s, SessionWindow::Normal, QRect(0, 0, 6000, 4500)},
    {u"http://bücher.test/ä?q=ü \"x\""_s, SessionWindow::Maximised, QRect(-150, 300, 7200, 5400)},
};
// The same two windows as bytes. Umlauts stay as UTF-8, only the quotation marks get a backslash,
// and Maximised is stored as 2. Both lists must be changed together.
const QList<QByteArray> kTwoInFile = {window("http://a.test/", 0, 0, 0, 6000, 4500),
                                      window("http://bücher.test/ä?q=ü \\\"x\\\"", 2, -150, 300, 7200, 5400)};

} // namespace

// Each test gets its own folder and a clock that moves only when the test moves it. Stores made
// one after another in a test share both, so a later one reads what an earlier one wrote.
class tst_sessionstore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    qint64 now = 0; // the clock the stores of these tests run on

    // The clock function reads the member at each call, so raising now reaches stores that already
    // exist. Nothing is loaded yet; the test calls load() itself.
    std::unique_ptr<SessionStore> store()
    {
        return std::make_unique<SessionStore>(dir->path(), [this] { return now; });
    }
    QString path() const { return dir->filePath(u"Sitzung.json"_s); }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file object goes out of scope at the end, which flushes and closes it before a store
    // reads the file.
    void put(const QByteArray& data)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test and each data row. Assigning the new folder deletes the previous one
    // with its contents, so no session file is carried over.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        now = 100000;
    }
    void cleanup() { filestore::setFaultHook({}); }

    void fileBytes()
    {
        auto s = store();
        QCOMPARE(s->load().status, SessionStore::LoadStatus::Missing);
        s->setWindows(kTwo, 1);
        s->setRestoreLastSession(true);
        s->setTabbedView(true);
        QVERIFY(!s->writePending()); // nothing is written before the session begins
        QVERIFY(!QFile::exists(path()));
        // begin() writes at once and marks the session as running. If the program never reaches
        // end(), that true is what the next start finds.
        QVERIFY(s->begin());
        QCOMPARE(bytes(), sessionFile("true", "true", "true", 1, kTwoInFile));
        // Only one millisecond after the last write, yet end() must write, since it is what turns
        // running to false.
        now += 1;
        QVERIFY(s->end());
        QCOMPARE(bytes(), sessionFile("false", "true", "true", 1, kTwoInFile));

        // No windows: an empty list and no active one.
        auto empty = store();
        // Loads the file the first store left, so both settings stay true below without being set
        // again.
        QCOMPARE(empty->load().status, SessionStore::LoadStatus::Loaded);
        // The 0 names no window in an empty list and must be stored as -1.
        empty->setWindows({}, 0);
        QVERIFY(empty->begin());
        QCOMPARE(bytes(),
                 "{\n    \"active\": -1,\n    \"format\": \"Tamarex Sitzung\",\n    \"restoreLastSession\": "
                 "true,\n    \"running\": true,\n    \"tabbedView\": true,\n    \"version\": 1,\n    "
                 "\"windows\": [\n    ]\n}\n");
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<int>("active");
        QTest::addColumn<QList<SessionWindow>>("windows");
        // A file still marked as running is what a session without an end() leaves behind.
        QTest::newRow("crashed, two windows")
            << sessionFile("true", "false", "false", 1, kTwoInFile) << true << false << false << 1 << kTwo;
        QTest::newRow("ended, restore on, tabs")
            << sessionFile("false", "true", "true", 0, kTwoInFile) << false << true << true << 0 << kTwo;
        QTest::newRow("no windows") << sessionFile("false", "true", "false", -1, {}) << false << true << false
                                    << -1 << QList<SessionWindow>{};
        // Line ends and a byte order mark such as an editor may add must not make the file count
        // as damaged.
        QByteArray crlf = sessionFile("false", "false", "true", 0, {kTwoInFile[0]});
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF, byte order mark")
            << "\xEF\xBB\xBF" + crlf << false << false << true << 0 << QList<SessionWindow>{kTwo[0]};
        // Sizes no screen has are held to the limit, so that no window is made at them.
        const int m = SessionData::MaxExtent;
        // Each value is held on its own: left -9999999 becomes -m, while top, width and height
        // become m. The file still counts as loaded.
        QTest::newRow("hostile geometry held to the limit")
            << sessionFile("false", "true", "false", 0,
                           {window("h", 0, -9'999'999, 1'000'000, 1'000'000, 9'999'999)})
            << false << true << false << 0
            << QList<SessionWindow>{{u"h"_s, SessionWindow::Normal, QRect(-m, m, m, m)}};
        // The history is base64: AAEC/w== stands for the four bytes 00 01 02 FF. The expected
        // array gives its length because it begins with a NUL. The keys are in another order than
        // the writer's, which must not matter.
        QTest::newRow("back and forward list, frame position")
            << QByteArray(
                   R"({"windows":[{"top":1,"left":2,"width":3,"height":4,"state":0,"address":"x",)"
                   R"("history":"AAEC/w=="}],"frame":{"left":-30,"top":45},)"
                   R"("version":1,"format":"Tamarex Sitzung","running":false,"restoreLastSession":false,)"
                   R"("tabbedView":false,"active":0})")
            << false << false << false << 0
            << QList<SessionWindow>{
                   {u"x"_s, SessionWindow::Normal, QRect(2, 1, 3, 4), QByteArray("\x00\x01\x02\xff", 4)}};
        // The version is still 1, so the unknown keys zoom and extra are passed over and do not
        // cause the file to be refused.
        QTest::newRow("one line, keys of a later version ignored")
            << QByteArray(
                   R"({"windows":[{"top":1,"left":2,"width":3,"height":4,"state":1,"address":"x","zoom":2}],)"
                   R"("version":1,"format":"Tamarex Sitzung","running":false,"restoreLastSession":true,)"
                   R"("tabbedView":false,"active":0,"extra":{}})")
            << false << true << false << 0
            << QList<SessionWindow>{{u"x"_s, SessionWindow::Minimised, QRect(2, 1, 3, 4)}};
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        put(file);
        auto s = store();
        const SessionStore::LoadResult r = s->load();
        QCOMPARE(r.status, SessionStore::LoadStatus::Loaded);
        QFETCH(bool, running);
        QFETCH(bool, restore);
        QFETCH(bool, tabbed);
        QFETCH(int, active);
        QFETCH(QList<SessionWindow>, windows);
        QCOMPARE(s->lastSessionRunning(), running);
        QCOMPARE(s->RestoreLastSession(), restore);
        QCOMPARE(s->TabbedView(), tabbed);
        QCOMPARE(s->activeWindow(), active);
        QCOMPARE(s->windows(), windows);
        QCOMPARE(bytes(), file); // reading changes nothing
    }

    void damagedIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("file");
        // All three flags are true and there are two windows, so anything taken over from a
        // damaged copy would differ from the empty state checked below.
        const QByteArray good = sessionFile("true", "true", "true", 1, kTwoInFile);
        // Makes a damaged copy by swapping one piece of text. If the text is not found the run
        // stops, because the row would otherwise test an undamaged file.
        const auto with = [&](const char* from, const char* to) {
            QByteArray b = good;
            if (!b.contains(from))
                qFatal("no %s in the file", from);
            return b.replace(from, to);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("[Sitzung]\nFenster=1\n");
        QTest::newRow("cut in the middle") << good.left(good.size() / 2);
        // The length is given because the data begins with a NUL, where a plain literal would end.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe{\x00}", 7);
        QTest::newRow("a list") << QByteArray("[1, 2]");
        // Well-formed JSON with familiar keys, but nothing that says it is a session file.
        QTest::newRow("another program's JSON") << QByteArray(R"({"windows": [], "active": -1})");
        QTest::newRow("another format") << with("Tamarex Sitzung", "Sitzung");
        QTest::newRow("a later version") << with("\"version\": 1", "\"version\": 2");
        QTest::newRow("flag as text") << with("\"running\": true", "\"running\": \"true\"");
        QTest::newRow("setting missing") << with("    \"tabbedView\": true,\n", "");
        QTest::newRow("unknown state") << with("\"state\": 2", "\"state\": 3");
        QTest::newRow("negative width") << with("\"width\": 6000", "\"width\": -6000");
        QTest::newRow("fractional top") << with("\"top\": 300", "\"top\": 300.5");
        QTest::newRow("address a number") << with("\"http://a.test/\"", "17");
        // With two windows the valid positions are 0 and 1, so 2 is the first one past the end.
        QTest::newRow("active past the end") << with("\"active\": 1", "\"active\": 2");
        // A lone FC byte is not valid UTF-8. The literal is split because the c after it would be
        // read as part of the hex escape.
        QTest::newRow("broken UTF-8") << with("bücher", "b\xfc"
                                                        "cher");
        // Spaces after the closing brace are still valid JSON, so size is the only reason left to
        // refuse this file.
        QTest::newRow("far too large") << good + QByteArray(SessionStore::MaxFileBytes, ' ');
        // An optional key that is present but unusable makes the whole file damaged; it is not
        // simply dropped.
        QTest::newRow("list not base64") << with("\"state\": 2", "\"state\": 2, \"history\": \"#!\"");
        QTest::newRow("list a number") << with("\"state\": 2", "\"state\": 2, \"history\": 5");
        QTest::newRow("frame without top")
            << with("\"active\": 1", "\"active\": 1, \"frame\": {\"left\": 0}");
    }
    // Damage is all or nothing: no flag or window is kept from the file, and load() leaves its
    // bytes as they are until the first write.
    void damagedIsIgnored()
    {
        QFETCH(QByteArray, file);
        put(file);
        auto s = store();
        const SessionStore::LoadResult r = s->load();
        QCOMPARE(r.status, SessionStore::LoadStatus::Damaged);
        QVERIFY(r.error.contains(u"Sitzung.json"_s));
        QVERIFY(!s->lastSessionRunning());
        QVERIFY(!s->RestoreLastSession());
        QVERIFY(!s->TabbedView());
        QVERIFY(s->windows().isEmpty());
        QCOMPARE(bytes(), file);
        // The first write puts a good file in its place.
        QVERIFY(s->begin());
        QCOMPARE(bytes(), sessionFile("true", "false", "false", -1, {}));
    }

    // What the writer writes, the reader reads: a session too large for the file loses
    // the back and forward lists first, then the windows with the longest addresses,
    // and what is left reads back whole.
    void writerStaysWithinTheReader()
    {
        // Each address is a little longer than a third of the limit, so three can never fit
        // together and two can.
        const QString huge = u"data:text/html,"_s + QString(SessionStore::MaxFileBytes / 3, u'x');
        // Four lists of a quarter each fill the limit even before base64 makes them a third
        // larger, so they cannot stay.
        const QByteArray list(SessionStore::MaxFileBytes / 4, 'h');
        QList<SessionWindow> windows;
        for (int i = 0; i < 4; ++i)
            windows << SessionWindow{huge, SessionWindow::Normal, QRect(i, 0, 6000, 4500), list};
        windows << kTwo;
        // Even this tiny list is expected to go, because windows are dropped only once no lists
        // are left.
        windows.last().history = "klein";
        auto s = store();
        (void)s->load();
        // Position 5 is the last of the six windows, so the marker has to move when windows before
        // it are dropped.
        s->setWindows(windows, 5);
        s->setFramePosition(QPoint(-150, 300));
        QVERIFY(s->begin());
        QVERIFY(bytes().size() <= SessionStore::MaxFileBytes);

        auto next = store();
        QCOMPARE(next->load().status, SessionStore::LoadStatus::Loaded);
        QCOMPARE(next->framePosition(), std::optional<QPoint>(QPoint(-150, 300)));
        QList<SessionWindow> kept = next->windows();
        // The large lists went; two of the long addresses fit, the windows behind them kept.
        QCOMPARE(kept.size(), 4);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(kept[i].address, huge);
            QVERIFY(kept[i].history.isEmpty());
        }
        QCOMPARE(kept.mid(2, 1), kTwo.mid(0, 1));
        // Only the address is compared, since this window went in with a list and comes back
        // without one.
        QCOMPARE(kept[3].address, kTwo[1].address);
        QVERIFY(kept[3].history.isEmpty());
        // Two windows ahead of the active one were dropped, so 5 becomes 3 and still means the
        // same window.
        QCOMPARE(next->activeWindow(), 3);

        // Lists alone too large: only as many go as must, the largest first.
        QList<SessionWindow> listed = kTwo;
        // Half the limit grows to two thirds in base64. Two such lists exceed the limit, one fits,
        // so dropping a single list is enough.
        listed[0].history = QByteArray(SessionStore::MaxFileBytes / 2, 'a');
        listed[1].history = QByteArray(1000, 'b');
        listed << SessionWindow{u"http://c.test/"_s, 0, QRect(),
                                QByteArray(SessionStore::MaxFileBytes / 2, 'c')};
        now += 5000;
        s->setWindows(listed, 0);
        QVERIFY(s->end());
        auto last = store();
        QCOMPARE(last->load().status, SessionStore::LoadStatus::Loaded);
        QCOMPARE(last->windows().size(), 3);
        // Of two lists equally large, the one of the earlier window goes.
        QVERIFY(last->windows()[0].history.isEmpty());
        QCOMPARE(last->windows()[1].history, listed[1].history);
        QCOMPARE(last->windows()[2].history, listed[2].history); // one of the two was enough
    }

    void unreadableFile()
    {
        // A folder of that name exists but cannot be read as a file, which must be told apart from
        // both a missing and a damaged one.
        QVERIFY(QDir(dir->path()).mkdir(u"Sitzung.json"_s));
        auto s = store();
        const SessionStore::LoadResult r = s->load();
        QCOMPARE(r.status, SessionStore::LoadStatus::Unreadable);
        QVERIFY(!r.error.isEmpty());
        const FileResult begun = s->begin();
        QVERIFY(!begun);
        QVERIFY(begun.error.contains(u"Sitzung.json"_s));
        // The store remembers the failure after begin() has returned it.
        QVERIFY(s->writeFailing());
        QVERIFY(QFileInfo(path()).isDir());
    }

    // Changes are written within a second of the last write and coalesced, never more
    // often; the end is written at once, and nothing after it.
    void writesAtMostOnceASecond()
    {
        auto s = store();
        (void)s->load();
        QVERIFY(s->begin());
        const QByteArray begun = bytes();
        QCOMPARE(begun, sessionFile("true", "false", "false", -1, {}));

        now += 10;
        // The last write was 10 ms ago, so 990 of the 1000 ms remain.
        s->setWindows({kTwo[0]}, 0);
        QVERIFY(s->writePending());
        QCOMPARE(s->pendingDelayMs(), 990);
        now += 5;
        s->setWindows(kTwo, 1); // joins the write that waits
        // Still 990, not 985: the second change leaves the delay set by the first as it is.
        QCOMPARE(s->pendingDelayMs(), 990);
        QCOMPARE(bytes(), begun);

        now += 485; // a timer that fires early writes nothing yet
        s->writeDue();
        QCOMPARE(bytes(), begun);
        QVERIFY(s->writePending());
        // 500 ms have passed since the write by begin(), so the call only sets the delay anew to
        // the remaining 500.
        QCOMPARE(s->pendingDelayMs(), 500);

        now += 500;
        s->writeDue();
        QVERIFY(!s->writePending());
        QCOMPARE(bytes(), sessionFile("true", "false", "false", 1, kTwoInFile));

        s->setRestoreLastSession(true);
        // The clock has not moved since the write just above, so the full second applies.
        QCOMPARE(s->pendingDelayMs(), 1000);
        now += 2000;
        s->writeDue();
        QCOMPARE(bytes(), sessionFile("true", "true", "false", 1, kTwoInFile));

        // Long after the last write, a change goes out with the next turn of the loop.
        now += 5000;
        s->setTabbedView(true);
        QCOMPARE(s->pendingDelayMs(), 0);
        // The delay is 0, so the store's own timer does the writing. QTRY_VERIFY runs the event
        // loop until it has, without a call to writeDue().
        QTRY_VERIFY(!s->writePending());
        QCOMPARE(bytes(), sessionFile("true", "true", "true", 1, kTwoInFile));

        // What is already stored is no change.
        s->setWindows(kTwo, 1);
        s->setTabbedView(true);
        QVERIFY(!s->writePending());

        now += 100;
        s->setWindows({kTwo[1]}, 0);
        QVERIFY(s->writePending());
        QVERIFY(s->end()); // within the second: the end is not held back
        QVERIFY(!s->writePending());
        const QByteArray ended = sessionFile("false", "true", "true", 0, {kTwoInFile[1]});
        QCOMPARE(bytes(), ended);
        now += 5000;
        // After end() a change is no longer scheduled, and even a direct writeDue() leaves the
        // file alone. Otherwise windows closing during shutdown could replace the saved list.
        s->setWindows(kTwo, 1);
        QVERIFY(!s->writePending());
        s->writeDue();
        QCOMPARE(bytes(), ended);
    }

    // A failing write is told once until a write succeeds again, and what it could
    // not write goes out with the next one.
    void failedWritesAreToldOnce()
    {
        // The hook holds this by reference, so the test turns the fault on and off without
        // installing a new hook.
        bool fail = true;
        filestore::setFaultHook(
            [&](filestore::FileOp op, const QString&) { return fail && op == filestore::FileOp::Rename; });
        auto s = store();
        (void)s->load();
        QSignalSpy told(s.get(), &SessionStore::writeFailed);
        QVERIFY(!s->begin()); // the caller of begin() tells the user
        QVERIFY(!QFile::exists(path()));

        // Makes one change and one write attempt. A second passes before writeDue(), so the
        // attempt is not put off by the one-second limit.
        const auto change = [&](int active) {
            now += 1000;
            s->setWindows(kTwo, active);
            now += 1000;
            s->writeDue();
        };
        change(0);
        QCOMPARE(told.count(), 0); // still the failure begin() reported
        fail = false;
        // The session counts as begun although begin() failed, so this change is written. The
        // success also ends the silence: the next failure is told again.
        change(1);
        QCOMPARE(bytes(), sessionFile("true", "false", "false", 1, kTwoInFile));
        fail = true;
        change(0);
        QCOMPARE(told.count(), 1);
        QVERIFY(told.first().first().toString().contains(u"Sitzung.json"_s));
        change(1);
        QCOMPARE(told.count(), 1);
        // The failed attempts left the last good file as it was.
        QCOMPARE(bytes(), sessionFile("true", "false", "false", 1, kTwoInFile));

        // What could not be written goes out with the end.
        now += 1000;
        s->setWindows({kTwo[0]}, 0);
        now += 1000;
        s->writeDue();
        QCOMPARE(told.count(), 1);
        fail = false;
        // The change was refused a moment ago and nothing new was set since, so end() must still
        // hold it and write it along with running false.
        QVERIFY(s->end());
        QCOMPARE(bytes(), sessionFile("false", "false", "false", 0, {kTwoInFile[0]}));
    }
};

// No GUI is needed, but the QCoreApplication created here is: the store's timer depends on its
// event loop.
QTEST_GUILESS_MAIN(tst_sessionstore)
#include "tst_sessionstore.moc"
