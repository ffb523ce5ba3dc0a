// Pref.mbp to the byte. Expected files are built here from the record layout
// (offset, size, encoding), never by the writer under test.

#include "core/filestore.h"
#include "core/sitesettings.h"
#include "settings/prefer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// One field of the layout table, written by hand.
struct Rec
{
    // Seven 16-bit numbers (14 bytes), three texts of 200 and two more numbers (4 bytes) make 618
    // bytes. The setters overwrite in place, so the size stays the same whatever is filled in.
    QByteArray b = QByteArray(618, '\0');

    // Stores the low byte first. -2 becomes 0xFFFE and lands as FE FF; -1, used for the marker and
    // for true, becomes FF FF. Returning the record lets make() chain the fields.
    Rec& i16(int offset, qint16 v)
    {
        // The cast to quint16 comes before the shift, so a negative value is split as its plain
        // 16-bit pattern.
        b[offset] = char(quint16(v) & 0xFF);
        b[offset + 1] = char(quint16(v) >> 8);
        return *this;
    }
    // Cuts or pads with spaces to exactly 200 bytes. Because left() comes first, the pad count
    // cannot go below zero, and replacing 200 bytes by 200 keeps the later offsets in place.
    Rec& text(int offset, const QByteArray& latin) // already Windows-1252
    {
        QByteArray f = latin.left(200);
        f.append(200 - f.size(), ' ');
        b.replace(offset, 200, f);
        return *this;
    }
    // Takes the fields in file order, with booleans as the raw stored numbers: -1 for true, 0 for
    // false. Texts start at 14, 214 and 414, each 200 after the one before, so the last two
    // numbers fall at 614 and 616.
    static Rec make(qint16 marker, qint16 startBrowser, qint16 rows, qint16 w, qint16 h, qint16 state,
                    qint16 status, const QByteArray& home, const QByteArray& search, const QByteArray& mail,
                    qint16 toolbar, qint16 adress)
    {
        Rec r;
        r.i16(0, marker).i16(2, startBrowser).i16(4, rows).i16(6, w).i16(8, h).i16(10, state).i16(12, status);
        r.text(14, home).text(214, search).text(414, mail);
        r.i16(614, toolbar).i16(616, adress);
        return r;
    }
};

// Gives an empty array when the file cannot be opened, so a missing and an empty file look alike
// here; a test that must tell them apart asks QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a failure the macros mark the running test as failed and return from this helper alone; the
// calling test goes on.
void writeRaw(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

// The tests share one temporary folder. cleanup() clears Pref.mbp out of it after each test and
// each data row, so every case starts without a file and builds what it needs.
class tst_prefer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path handed to Prefer as the licence file and expected back as the default start page. The
    // tests only compare the path and do not create the file.
    QString m_lizenz;
    QString m_file;

    // Each call gives an object that has not loaded anything. Reading with a second one after a
    // save shows what the file itself carries, not what the first still holds in memory.
    Prefer make() const { return Prefer(m_dir.path(), m_lizenz); }

    // The record LoadPref() must leave behind when it finds no usable file. It has to agree with
    // verifyDefaults(): -1 here is true there, and the empty mail text is 200 spaces.
    QByteArray defaultsFile() const
    {
        return Rec::make(-1, -1, 50, 9600, 7200, 0, 1, m_lizenz.toLatin1(),
                         sitesettings::defaultSearchEngine().toLatin1(), QByteArray(), -1, -1)
            .b;
    }

    // Checks the getters against the same defaults that defaultsFile() holds as bytes.
    // StartBrowser, Toolbar and Adresszeile come back as bool, while StatusBar keeps its number.
    void verifyDefaults(const Prefer& p) const
    {
        QCOMPARE(p.HomeUrl(), m_lizenz);
        QCOMPARE(p.SearchEngine(), sitesettings::defaultSearchEngine());
        QCOMPARE(p.MailClient(), QString());
        QCOMPARE(p.HistoryRows(), qint16(50));
        QCOMPARE(p.StartBrowser(), true);
        QCOMPARE(p.StatusBar(), qint16(1));
        QCOMPARE(p.Adresszeile(), true);
        QCOMPARE(p.Toolbar(), true);
        QCOMPARE(p.MdiWidth(), qint16(9600));
        QCOMPARE(p.MdiHeight(), qint16(7200));
        QCOMPARE(p.MdiState(), qint16(0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to test locations, so that nothing run from here touches the user's
        // own settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_lizenz = QDir(m_dir.path()).filePath(u"Lizenz.txt"_s);
        m_file = QDir(m_dir.path()).filePath(u"Pref.mbp"_s);
    }
    void cleanup()
    {
        // An empty function takes the fault hook out. Left in place, it would make the file
        // operations of the next test fail too.
        filestore::setFaultHook({});
        QFile::remove(m_file);
        // Needed after failuresAreReported(), which puts a folder where the file belongs;
        // QFile::remove does not delete a folder.
        QDir(m_file).removeRecursively();
    }

    // Constructing neither reads the file nor sets defaults: the row count is 0, not the default
    // 50, until LoadPref() or setDefaults() runs.
    void emptyBeforeLoad()
    {
        const Prefer p = make();
        QCOMPARE(p.HomeUrl(), QString());
        QCOMPARE(p.HistoryRows(), qint16(0));
        QCOMPARE(p.StartBrowser(), false);
        QCOMPARE(p.Toolbar(), false);
    }

    void missingFileGivesDefaultsAndFreshFile()
    {
        Prefer p = make();
        QVERIFY(p.LoadPref());
        verifyDefaults(p);
        QCOMPARE(readAll(m_file), defaultsFile());
    }

    void invalidFileGivesDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Every field after the marker differs from its default (7 rows instead of 50, for
        // example), so a value taken over from a refused file would show up in verifyDefaults().
        QByteArray valid = Rec::make(-1, 0, 7, 1, 2, 2, 0, "h", "s", "m", 0, 0).b;

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("marker 00 00") << QByteArray(valid).replace(0, 2, QByteArray(2, '\0'));
        // The length is given because the literal holds a NUL; without it the array would end
        // after one byte and the replacement would shorten the record.
        QTest::newRow("marker 01 00") << QByteArray(valid).replace(0, 2, QByteArray("\x01\x00", 2));
        QTest::newRow("100 bytes from FF FF") << valid.left(100);
        // The e-mail field begins at 414, so this keeps everything before it and not one byte of
        // it.
        QTest::newRow("ends before e-mail field") << valid.left(414);
        QTest::newRow("e-mail field starts with NUL")
            << QByteArray(valid).replace(414, 1, QByteArray(1, '\0'));
        QByteArray random(4096, '\0');
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator gen(2024);
        for (auto& c : random)
            c = char(gen.bounded(256));
        // Keeps chance from producing the valid marker FF FF at the start.
        random[0] = '\x12';
        QTest::newRow("random bytes") << random;
        QTest::newRow("text") << QByteArray("[Tamarex]\nHomeUrl=x\n");
    }
    void invalidFileGivesDefaults()
    {
        QFETCH(QByteArray, content);
        writeRaw(m_file, content);
        Prefer p = make();
        // A file that is refused still counts as a successful load; only the values fall back.
        QVERIFY(p.LoadPref());
        verifyDefaults(p);
        // Rewritten from scratch: 618 bytes, nothing of the old content kept.
        QCOMPARE(readAll(m_file), defaultsFile());
    }

    void validFileIsRead()
    {
        // 0x80..0x9F and 0xFF in text, spaces around values, booleans as stored.
        const QByteArray home = "  http://h/\x80\x9F\xFF\x8A  ";
        // 32767 is the largest value the field holds, and -5 shows that the sign survives. The
        // mail text of three spaces must come back empty.
        const QByteArray rec = Rec::make(-1, 0, 3, 32767, -5, 1, 0, home, "\tsuche ", "   ", 0, -1).b;
        writeRaw(m_file, rec);
        Prefer p = make();
        QVERIFY(p.LoadPref());
        QCOMPARE(p.StartBrowser(), false);
        QCOMPARE(p.HistoryRows(), qint16(3));
        QCOMPARE(p.MdiWidth(), qint16(32767));
        QCOMPARE(p.MdiHeight(), qint16(-5));
        QCOMPARE(p.MdiState(), qint16(1));
        QCOMPARE(p.StatusBar(), qint16(0));
        // Windows-1252 and not Latin-1: 80 is the euro sign, 9F is U+0178 and 8A is U+0160, while
        // FF is U+00FF in both.
        QCOMPARE(p.HomeUrl(), u"http://h/\u20AC\u0178\u00FF\u0160"_s);
        QCOMPARE(p.SearchEngine(), u"\tsuche"_s); // only spaces are trimmed
        QCOMPARE(p.MailClient(), QString());
        QCOMPARE(p.Toolbar(), false);
        QCOMPARE(p.Adresszeile(), true);
        QCOMPARE(readAll(m_file), rec); // a valid file is not rewritten
    }

    void shortAndLongValidFiles()
    {
        // 617 bytes: the last byte reads as NUL, the record is still valid.
        QByteArray rec = Rec::make(-1, -1, 9, 100, 200, 0, 1, "a", "b", "c", -1, 0).b;
        writeRaw(m_file, rec.left(617));
        Prefer p = make();
        QVERIFY(p.LoadPref());
        QCOMPARE(p.HistoryRows(), qint16(9));
        QCOMPARE(p.MailClient(), u"c"_s);
        QCOMPARE(p.Toolbar(), true);
        QCOMPARE(p.Adresszeile(), false);

        // 10 MB: only the record is read, and saving keeps every byte after it.
        QByteArray tail(10 * 1024 * 1024, '\0');
        // The cast keeps the low byte, so i = 37 gives 259 and is stored as 3. The pattern repeats
        // only after 256 bytes, so a tail shifted by a few bytes would not compare equal.
        for (qsizetype i = 0; i < tail.size(); ++i)
            tail[i] = char(i * 7);
        writeRaw(m_file, rec + tail);
        Prefer q = make();
        QVERIFY(q.LoadPref());
        QCOMPARE(q.HomeUrl(), u"a"_s);
        q.setHistoryRows(11);
        QVERIFY(q.SavePref());
        const QByteArray after = readAll(m_file);
        QCOMPARE(after.size(), 618 + tail.size());
        QCOMPARE(after.left(618), Rec::make(-1, -1, 11, 100, 200, 0, 1, "a", "b", "c", -1, 0).b);
        QVERIFY(after.mid(618) == tail);
    }

    // Saves without loading first, so the record must come from the setters alone.
    void savePrefWritesTheRecord()
    {
        Prefer p = make();
        p.setStartBrowser(false);
        p.setHistoryRows(-2);
        p.setMdiWidth(12000);
        p.setMdiHeight(9000);
        p.setMdiState(2);
        p.setStatusBar(0);
        p.setHomeUrl(QString(250, u'x'));
        // The euro sign has a place in the code page, but U+4E2D has none. One such character
        // turns the whole address to percent-encoding, so the euro becomes %E2%82%AC too.
        p.setSearchEngine(u"https://s/\u20AC\u4E2D"_s);
        p.setMailClient(QString());
        p.setToolbar(true);
        p.setAdresszeile(false);
        QVERIFY(p.SavePref());
        const QByteArray expected = Rec::make(-1, 0, -2, 12000, 9000, 2, 0, QByteArray(200, 'x'),
                                              "https://s/%E2%82%AC%E4%B8%AD", QByteArray(), -1, 0)
                                        .b;
        QCOMPARE(readAll(m_file), expected);
        // An empty text must be stored as spaces: a NUL at offset 414 would make the next load
        // refuse the file.
        QCOMPARE(readAll(m_file).mid(414, 200), QByteArray(200, ' '));

        Prefer back = make();
        QVERIFY(back.LoadPref());
        QCOMPARE(back.HomeUrl(), QString(200, u'x'));
        QCOMPARE(back.MailClient(), QString());
        QCOMPARE(back.MdiState(), qint16(2));
    }

    // Addresses the code page cannot hold are stored as the same address in ASCII,
    // never with "?" in their place.
    void addressesOutsideTheCodePage_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QByteArray>("homeBytes");
        QTest::addColumn<QByteArray>("searchBytes");
        QTest::newRow("emoji in the path")
            << u"https://example.org/<x>\U0001F600"_s << u"https://s/?q="_s
            << QByteArray("https://example.org/%3Cx%3E%F0%9F%98%80") << QByteArray("https://s/?q=");
        QTest::newRow("host and query")
            << u"http://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/"_s
            << u"https://s/suche?q=\u041C\u0438\u0440&x="_s << QByteArray("http://xn--e1afmkfd.xn--p1ai/")
            << QByteArray("https://s/suche?q=%D0%9C%D0%B8%D1%80&x=");
        // The literal is split before the e, which is a hex digit and would otherwise be read as
        // part of the \xDF escape.
        QTest::newRow("umlauts stay") << u"https://example.org/Grüße"_s << u"https://s/?ä="_s
                                      << QByteArray("https://example.org/Gr\xFC\xDF"
                                                    "e")
                                      << QByteArray("https://s/?\xE4=");
    }
    void addressesOutsideTheCodePage()
    {
        QFETCH(QString, home);
        QFETCH(QString, search);
        QFETCH(QByteArray, homeBytes);
        QFETCH(QByteArray, searchBytes);
        Prefer p = make();
        p.setDefaults();
        p.setHomeUrl(home);
        p.setSearchEngine(search);
        QVERIFY(p.SavePref());
        const QByteArray bytes = readAll(m_file);
        QCOMPARE(bytes.mid(14, 200), homeBytes + QByteArray(200 - homeBytes.size(), ' '));
        QCOMPARE(bytes.mid(214, 200), searchBytes + QByteArray(200 - searchBytes.size(), ' '));
        Prefer back = make();
        QVERIFY(back.LoadPref());
        // The object that saved must give the same text as one that reads the file, even where the
        // address was encoded.
        QCOMPARE(back.HomeUrl(), p.HomeUrl());
        // QUrl compares addresses, not spelling, so the encoded form must still lead to the
        // address the user set.
        QCOMPARE(QUrl(back.HomeUrl()), QUrl(home));
        QCOMPARE(QUrl(back.SearchEngine()), QUrl(search));
    }

    // A program folder below a Cyrillic user name: the default start page is the
    // licence file's address, percent-encoded.
    void defaultStartPageBelowForeignName()
    {
        Prefer p(m_dir.path(), u"/home/\u044E\u0440\u0438\u0439/Tamarex/Lizenz.txt"_s);
        QVERIFY(p.LoadPref()); // missing: the defaults are written
        const QByteArray home = "file:///home/%D1%8E%D1%80%D0%B8%D0%B9/Tamarex/Lizenz.txt";
        QCOMPARE(readAll(m_file).mid(14, 200), home + QByteArray(200 - home.size(), ' '));
        QCOMPARE(QUrl(p.HomeUrl()).toLocalFile(), u"/home/\u044E\u0440\u0438\u0439/Tamarex/Lizenz.txt"_s);
    }

    // Encoded longer than the field, the default start page is written as far as the
    // field holds and read back whole; another address cut the same way stays cut.
    void defaultStartPageLongerThanTheField()
    {
        // Each of the 40 letters takes six characters when encoded, such as %D0%B6. With 13 before
        // them and 19 after, the address has 272 characters, 72 more than the field holds.
        const QString folder = u"/home/"_s + QString(40, u'\u0436') + u"/Tamarex"_s;
        const QString lizenz = folder + u"/Lizenz.txt"_s;
        Prefer p(m_dir.path(), lizenz);
        QVERIFY(p.LoadPref());
        const QString whole = p.HomeUrl();
        QVERIFY(whole.size() > 200);
        QCOMPARE(QUrl(whole).toLocalFile(), lizenz);
        QCOMPARE(readAll(m_file).mid(14, 200), whole.left(200).toLatin1());
        Prefer back(m_dir.path(), lizenz);
        QVERIFY(back.LoadPref());
        QCOMPARE(back.HomeUrl(), whole);
        // Saving the restored address must cut it at the same place again, or the next load could
        // not recognise it.
        QVERIFY(back.SavePref());
        QCOMPARE(readAll(m_file).mid(14, 200), whole.left(200).toLatin1());

        // Same length but another letter, so the stored 200 bytes are not the start of this
        // object's own default. They stay as read, ending in the bare percent sign where the cut
        // fell.
        Prefer elsewhere(m_dir.path(), u"/home/"_s + QString(40, u'\u044F') + u"/Tamarex/Lizenz.txt"_s);
        QVERIFY(elsewhere.LoadPref());
        QCOMPARE(elsewhere.HomeUrl(), whole.left(200));
    }

    void failuresAreReported()
    {
        // A folder named Pref.mbp can be neither read nor replaced.
        QVERIFY(QDir().mkpath(m_file));
        Prefer p = make();
        const FileResult loaded = p.LoadPref();
        // Unlike a missing or invalid file, one that cannot be read is an error and must name the
        // file.
        QVERIFY(!loaded.ok);
        QVERIFY(loaded.error.contains(u"Pref.mbp"_s));
        QVERIFY(!p.SavePref().ok);
        QVERIFY(QFileInfo(m_file).isDir());
    }

    void failedSaveKeepsOldFile()
    {
        const QByteArray rec = Rec::make(-1, -1, 9, 100, 200, 0, 1, "a", "b", "c", -1, 0).b + "tail";
        writeRaw(m_file, rec);
        Prefer p = make();
        QVERIFY(p.LoadPref());
        p.setHomeUrl(u"changed"_s);
        // Lets the save get as far as the rename and fails it there, the step that would put the
        // new content in place of the old.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Rename; });
        const FileResult saved = p.SavePref();
        QVERIFY(!saved.ok);
        QVERIFY(!saved.error.isEmpty());
        QCOMPARE(readAll(m_file), rec);
    }

    void unwritableFolderKeepsDefaultsInMemory()
    {
        // Fails each open that reaches the hook, so the fresh file cannot be created although the
        // folder itself is fine.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Open; });
        Prefer p = make();
        QVERIFY(p.LoadPref()); // the failed write of the fresh file is not an error
        verifyDefaults(p);
        QVERIFY(!QFile::exists(m_file));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_prefer)
#include "tst_prefer.moc"
