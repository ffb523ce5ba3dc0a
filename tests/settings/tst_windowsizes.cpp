// The window sizes beside the settings: what a file of ours holds comes back, and a
// file that is not ours (damaged, foreign, hostile) gives nothing and is replaced.

#include "settings/windowsizes.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Feeds byte strings through the window-size reader twice per data row: first in memory with
// fromJson, then from disk with load on a fresh temporary folder. Accepted bytes must also survive
// a toJson round trip, and each row ends with a save over the file it planted.
class tst_windowsizes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readsOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ours");
        // QSize() is -1 by -1, which no accepted row stores, so it can stand for "nothing read".
        QTest::addColumn<QSize>("archive"); // invalid: none stored
        // Left without its closing brace so that a row can append members; each row using it must
        // close the object itself.
        const QByteArray head = R"({"format": "Tamarex Fenster", "version": 1)";
        QTest::newRow("a size") << head + R"(, "archive": {"width": 4200, "height": 3900}})" << true
                                << QSize(4200, 3900);
        QTest::newRow("no size yet") << head + "}" << true << QSize();
        QTest::newRow("another program's")
            << QByteArray(R"({"format": "x", "version": 1})") << false << QSize();
        QTest::newRow("a later version")
            << QByteArray(R"({"format": "Tamarex Fenster", "version": 2})") << false << QSize();
        QTest::newRow("the session's file")
            << QByteArray(R"({"format": "Tamarex Sitzung", "version": 1})") << false << QSize();
        QTest::newRow("not JSON") << QByteArray("Breite=4200") << false << QSize();
        QTest::newRow("no width") << head + R"(, "archive": {"height": 3900}})" << false << QSize();
        QTest::newRow("a fraction") << head + R"(, "archive": {"width": 4200.5, "height": 3900}})" << false
                                    << QSize();
        // QSize(0, 3900) still counts as valid for Qt, so isValid() alone would not turn this row
        // down.
        QTest::newRow("nothing wide")
            << head + R"(, "archive": {"width": 0, "height": 3900}})" << false << QSize();
        // 1e300 is a well-formed JSON number but far outside int, so the range has to be checked
        // before converting.
        QTest::newRow("beyond any screen")
            << head + R"(, "archive": {"width": 1e300, "height": 3900}})" << false << QSize();
        QTest::newRow("text for a number")
            << head + R"(, "archive": {"width": "4200", "height": 3900}})" << false << QSize();
    }
    void readsOnlyItsOwnFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ours);
        QFETCH(QSize, archive);
        const std::optional<WindowSizes> read = WindowSizes::fromJson(bytes);
        QCOMPARE(read.has_value(), ours);
        if (read) {
            QCOMPARE(read->archive.value_or(QSize()), archive);
            QCOMPARE(WindowSizes::fromJson(read->toJson()), read); // and writes it back so
        }

        QTemporaryDir dir;
        QFile f(dir.filePath(u"Fenster.json"_s));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes; load opens the file by its path and could otherwise
        // find it empty.
        f.close();
        // A refused file and one without a size look alike here: both leave archive unset, and
        // value_or turns that into QSize().
        QCOMPARE(WindowSizes::load(dir.path()).archive.value_or(QSize()), archive);
        // Whatever stood there, the next write leaves a file of ours.
        WindowSizes sizes;
        // Differs from the 4200 by 3900 in the rows, so leftover old content cannot pass for the
        // saved size.
        sizes.archive = QSize(3000, 3300);
        QVERIFY(sizes.save(dir.path()));
        QCOMPARE(WindowSizes::load(dir.path()), sizes);
    }
};

QTEST_GUILESS_MAIN(tst_windowsizes)
#include "tst_windowsizes.moc"
