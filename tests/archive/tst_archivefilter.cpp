// Finding folders and bookmarks by text: the same answer as QString::contains on the
// texts folded the plain way (accents off, case, "ß" as "ss"), whatever characters they
// hold, and after every edit.

#include "archive/archivefilter.h"
#include "archive/book.h"
#include "archivetestutil.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks that ArchiveFilter::find marks the same folders and bookmarks as a case-insensitive
// QString::contains on their texts. Small books are built in memory or loaded from files the test
// writes, and most results are flattened by describe() into one string that keeps the order of
// folders and bookmarks, so that a single comparison covers the whole book. The expected strings
// are written by hand for chosen cases and worked out by oracle() for random ones. Several tests
// put many searches to one filter object, so whatever it keeps between calls has to keep up with
// the book.
std::shared_ptr<Bookmark> bookmark(qint16 nr, const QString& titel, const QString& url, const QString& info)
{
    auto b = std::make_shared<Bookmark>();
    b->setNr(nr);
    b->setTitel(titel);
    b->setUrl(url);
    b->setInfo(info);
    return b;
}

// "folder: bits" for every folder, the bits one per bookmark, "n" marking a name match.
QString describe(const ArchiveMatch& m)
{
    QStringList out;
    for (const auto& f : m.folders) {
        QString bits;
        for (qsizetype i = 0; i < f.bookmarks.size(); ++i)
            bits += f.bookmarks.testBit(i) ? u'1' : u'0';
        // A folder without bookmarks still gives its prefix: "-:010 -:" is two folders, the first
        // with three bookmarks and the second with none.
        out << (f.name ? u"n:"_s : u"-:"_s) + bits;
    }
    return out.join(u' ');
}

// The search's folding the plain way: Unicode's decomposition with the accents taken
// off, then the case, then "ß".
QString plainFold(const QString& text)
{
    QString d = text.normalized(QString::NormalizationForm_D);
    d.removeIf([](QChar c) { return c.unicode() >= 0x0300 && c.unicode() <= 0x036F; });
    return d.toCaseFolded().replace(u"ß"_s, u"ss"_s);
}

bool holds(const QString& hay, const QString& text)
{
    return plainFold(hay).contains(plainFold(text));
}

// The same, worked out the plain way.
QString oracle(const Book& book, const QString& text)
{
    QStringList out;
    for (const auto& t : *book.colThema()) {
        QString bits;
        if (const auto col = t->colBookmark()) {
            for (const auto& b : *col) {
                const bool hit = holds(b->Titel(), text) || holds(b->Url(), text) || holds(b->Info(), text);
                bits += hit ? u'1' : u'0';
            }
        }
        out << (holds(t->DirName(), text) ? u"n:"_s : u"-:"_s) + bits;
    }
    return out.join(u' ');
}

} // namespace

class TestArchiveFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsOnFoldedTexts_data();
    void findsOnFoldedTexts();
    void foldersAndBookmarksApart();
    void followsEveryEditOfTheBook();
    void readsTextsLoadedFromTheFiles();
    void agreesOnAMixedArchive();
};

void TestArchiveFilter::findsOnFoldedTexts_data()
{
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    const QString deseretUpper = QString::fromUcs4(U"\U00010400x");
    const QString deseretLower = QString::fromUcs4(U"\U00010428");
    QTest::newRow("ascii, other case")
        << u"Nachrichten"_s << u"http://n/"_s << QString() << u"RICHT"_s << true;
    QTest::newRow("address") << u"x"_s << u"http://Example.org/Pfad"_s << QString() << u"example.ORG/p"_s
                             << true;
    QTest::newRow("description, CR LF kept")
        << u"x"_s << u"u"_s << u"erste\r\nzweite Zeile"_s << u"\r\nZWEITE"_s << true;
    QTest::newRow("umlaut") << u"Österreich"_s << u"u"_s << QString() << u"öSTER"_s << true;
    QTest::newRow("sharp s is SS") << u"Straße"_s << u"u"_s << QString() << u"STRASSE"_s << true;
    QTest::newRow("sharp s") << u"STRAßE"_s << u"u"_s << QString() << u"straße"_s << true;
    QTest::newRow("ss finds sharp s") << u"Straße"_s << u"u"_s << QString() << u"strasse"_s << true;
    QTest::newRow("sharp s is two letters") << u"Straße"_s << u"u"_s << QString() << u"strase"_s << false;
    QTest::newRow("capital sharp s") << u"GROẞ"_s << u"u"_s << QString() << u"gross"_s << true;
    QTest::newRow("umlaut without dots") << u"Österreich"_s << u"u"_s << QString() << u"osterreich"_s << true;
    QTest::newRow("accent in the text only") << u"Cafe"_s << u"u"_s << QString() << u"CAFÉ"_s << true;
    QTest::newRow("accent decomposed") << u"Cafe\u0301 Noir"_s << u"u"_s << QString() << u"café n"_s << true;
    QTest::newRow("accent in the address")
        << u"x"_s << u"http://zürich.example/"_s << QString() << u"zurich"_s << true;
    QTest::newRow("en dash, euro") << u"A – 5 €"_s << u"u"_s << QString() << u"– 5 €"_s << true;
    QTest::newRow("S caron") << u"Šibenik"_s << u"u"_s << QString() << u"šIB"_s << true;
    QTest::newRow("Kelvin sign folds to k") << u"5 \u212A"_s << u"u"_s << QString() << u"k"_s << true;
    QTest::newRow("micro sign and mu") << u"10 µm"_s << u"u"_s << QString() << u"\u039C"_s << true;
    QTest::newRow("final sigma") << u"ΟΔΟΣ"_s << u"u"_s << QString() << u"οδος"_s << true;
    QTest::newRow("surrogate pair") << deseretUpper << u"u"_s << QString() << deseretLower << true;
    QTest::newRow("not across title and address") << u"abc"_s << u"def"_s << QString() << u"cd"_s << false;
    QTest::newRow("not across address and description")
        << u"t"_s << u"abc"_s << u"def"_s << u"c\u0000d"_s << false;
    QTest::newRow("NUL inside a text") << u"a\u0000b"_s << u"u"_s << QString() << u"A\u0000B"_s << true;
    QTest::newRow("NUL text, other field") << u"a\u0000b"_s << u"Haus"_s << QString() << u"haus"_s << true;
    QTest::newRow("empty text finds all") << u"x"_s << u"u"_s << QString() << QString() << true;
    QTest::newRow("absent") << u"Nachrichten"_s << u"http://n/"_s << u"d"_s << u"sport"_s << false;
    QTest::newRow("longer than the texts") << u"ab"_s << u"u"_s << QString() << u"abc"_s << false;
}

void TestArchiveFilter::findsOnFoldedTexts()
{
    QFETCH(QString, titel);
    QFETCH(QString, url);
    QFETCH(QString, info);
    QFETCH(QString, text);
    QFETCH(bool, found);

    Book book(u"/nonexistent"_s);
    auto folders = std::make_shared<ThemaCollection>();
    auto t = archivetest::folder(1, u"Ordner"_s, 0);
    t->colBookmark()->Add(bookmark(1, titel, url, info));
    folders->Add(t);
    book.setColThema(folders);

    const bool contains = holds(titel, text) || holds(url, text) || holds(info, text);
    QCOMPARE(contains, found); // the case is what it claims to be
    ArchiveFilter filter;
    const ArchiveMatch m = filter.find(book, text);
    QCOMPARE(m.folders.size(), 1);
    QCOMPARE(m.folders[0].bookmarks.size(), 1);
    QCOMPARE(m.folders[0].bookmarks.testBit(0), found);
    QCOMPARE(m.folders[0].hits, found ? 1 : 0);
    QCOMPARE(ArchiveFilter::matches(*t->colBookmark()->Item(1), text), found);
}

void TestArchiveFilter::foldersAndBookmarksApart()
{
    Book book(u"/nonexistent"_s);
    auto folders = std::make_shared<ThemaCollection>();
    auto reisen = archivetest::folder(1, u"Reisen"_s, 0);
    reisen->colBookmark()->Add(bookmark(1, u"Bahn"_s, u"http://bahn.example/"_s, QString()));
    reisen->colBookmark()->Add(bookmark(2, u"Karten"_s, u"http://karten.example/"_s, u"Wien, Graz"_s));
    auto sport = archivetest::folder(2, u"Sport"_s, 0);
    sport->colBookmark()->Add(bookmark(1, u"Wiener Fußball"_s, u"http://fc.example/"_s, QString()));
    folders->Add(reisen);
    folders->Add(sport);
    folders->Add(archivetest::folder(3, u"Wienerisch"_s)); // no bookmark collection at all
    book.setColThema(folders);

    ArchiveFilter filter;
    // The hits come from three places: the description "Wien, Graz", the title "Wiener Fußball"
    // and the folder name "Wienerisch".
    QCOMPARE(describe(filter.find(book, u"wien"_s)), u"-:01 -:1 n:"_s);
    // A hit on the folder name does not mark the bookmarks inside; their bits stay 0.
    QCOMPARE(describe(filter.find(book, u"REISEN"_s)), u"n:00 -:0 -:"_s);
    QCOMPARE(describe(filter.find(book, u".example/"_s)), u"-:11 -:1 -:"_s);
    QCOMPARE(describe(filter.find(book, u"nirgends"_s)), u"-:00 -:0 -:"_s);
    const ArchiveMatch all = filter.find(book, QString());
    QCOMPARE(describe(all), u"n:11 n:1 n:"_s);
    // The third folder has no bookmarks, so its name match alone must be enough to have it shown.
    QVERIFY(all.folders[2].shown());

    // A book that was never given a folder collection yields an empty result.
    Book empty(u"/nonexistent"_s);
    QVERIFY(filter.find(empty, u"x"_s).folders.isEmpty());
}

void TestArchiveFilter::followsEveryEditOfTheBook()
{
    Book book(u"/nonexistent"_s);
    auto folders = std::make_shared<ThemaCollection>();
    folders->Add(archivetest::folder(1, u"Eins"_s, 3)); // T1..T3, http://h/1..3
    folders->Add(archivetest::folder(2, u"Zwei"_s, 0));
    // The next number GetNewKey gives out is then 4, past the three bookmarks the folder starts
    // with.
    folders->Item(1)->setItCounter(3);
    book.setColThema(folders);
    ArchiveFilter filter;
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:010 -:"_s);

    QVERIFY(book.AddBookmark(2, 0, u"Neu T2"_s, u"http://neu/"_s, QString()));
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:010 -:1"_s);
    // Position 0 puts the new bookmark in front, so the old bits 010 move one place to the right
    // and become 1010.
    QVERIFY(book.AddBookmark(1, 0, u"Vorn"_s, u"http://v/"_s, u"auch t2"_s));
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:1010 -:1"_s);
    // After that insertion T2 stands third; its new texts no longer hold "t2", which leaves 1000.
    book.UpdateBookmark(1, *folders->Item(1)->colBookmark()->Item(3), u"anders"_s, u"http://a/"_s, QString());
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:1000 -:1"_s);
    // RemoveBookmark is given the bookmark's number, not its position, so the number is read from
    // the first item.
    QVERIFY(book.RemoveBookmark(1, folders->Item(1)->colBookmark()->Item(1)->Nr()));
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:000 -:1"_s);
    // The new folder goes to the front, so "Eins" is now Item(2) and "Zwei" Item(3) in the lines
    // below.
    QVERIFY(book.AddThema(u"T2 Ordner"_s, 0));
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"n: -:000 -:1"_s);
    // A name set on the folder itself is not reported by the Book; names are read anew.
    folders->Item(2)->setDirName(u"Eins t2"_s);
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"n: n:000 -:1"_s);
    // A bookmark collection put in place directly, with another count.
    folders->Item(3)->colBookmark()->Add(bookmark(9, u"x"_s, u"t2"_s, QString()));
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"n: n:000 -:11"_s);
    auto other = std::make_shared<ThemaCollection>();
    other->Add(archivetest::folder(7, u"Sieben"_s, 2));
    // The whole collection is exchanged; nothing of the three old folders may show up in the next
    // result.
    book.setColThema(other);
    QCOMPARE(describe(filter.find(book, u"t2"_s)), u"-:01"_s);
}

void TestArchiveFilter::readsTextsLoadedFromTheFiles()
{
    using namespace archivetest;
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s), indexRecord(1, 1,
                                                              "Gr\xF6\xDF"
                                                              "en",
                                                              "1.bkm")));
    QVERIFY(writeAll(dir.filePath(u"1.bkm"_s),
                     folderRecord(1, "\xC4rger \x96 \x80", "http://a.example/", "Zeile 1\r\nZeile 2") +
                         folderRecord(2, "B", "http://b.example/\x8A", "")));
    Book book(dir.path());
    QVERIFY(book.LoadAllThema().found);
    QVERIFY(book.colThema()->Item(1)->LoadBookmarks(dir.path()));
    ArchiveFilter filter;
    QCOMPARE(describe(filter.find(book, u"ärger – €"_s)), u"-:10"_s);
    QCOMPARE(describe(filter.find(book, u"GRÖSS"_s)), u"n:00"_s);
    QCOMPARE(describe(filter.find(book, u"GRÖß"_s)), u"n:00"_s);
    QCOMPARE(describe(filter.find(book, u"grossen"_s)), u"n:00"_s);
    QCOMPARE(describe(filter.find(book, u"arger"_s)), u"-:10"_s);
    QCOMPARE(describe(filter.find(book, u"gros en"_s)), u"-:00"_s);
    QCOMPARE(describe(filter.find(book, u"1\r\nzeile"_s)), u"-:10"_s);
    QCOMPARE(describe(filter.find(book, u"/š"_s)), u"-:01"_s);
}

void TestArchiveFilter::agreesOnAMixedArchive()
{
    // Texts from a small alphabet of plain, code-page and other characters, so that
    // needles drawn from them hit often, in every kind of entry.
    const QString alphabet =
        u"aAbBßẞsS–€šŠµΜσςΣ\u212Ak \u0000äÄoÖée\u0301"_s + QString::fromUcs4(U"\U00010400\U00010428");
    QRandomGenerator rng(20261218);
    auto randomText = [&](int max) {
        QString s;
        const int n = int(rng.bounded(max + 1));
        for (int i = 0; i < n; ++i) {
            const QChar c = alphabet.at(rng.bounded(alphabet.size()));
            // Whole surrogate pairs only, and NUL seldom.
            if (c.isSurrogate() || (c == QChar(u'\0') && rng.bounded(8) != 0))
                s += QString::fromUcs4(U"\U00010400");
            else
                s += c;
        }
        return s;
    };
    Book book(u"/nonexistent"_s);
    auto folders = std::make_shared<ThemaCollection>();
    QStringList texts;
    for (int f = 1; f <= 6; ++f) {
        auto t = archivetest::folder(f, randomText(6), f == 4 ? -1 : 0);
        texts << t->DirName();
        if (t->colBookmark()) {
            for (int b = 1; b <= 60; ++b) {
                auto bm = bookmark(qint16(b), randomText(8), randomText(8), randomText(4));
                texts << bm->Titel() << bm->Url() << bm->Info();
                t->colBookmark()->Add(bm);
            }
        }
        folders->Add(t);
    }
    book.setColThema(folders);
    ArchiveFilter filter;
    for (int i = 0; i < 400; ++i) {
        const QString& from = texts.at(rng.bounded(texts.size()));
        // Whole characters: half a surrogate pair is nothing anyone searches for.
        int at = from.isEmpty() ? 0 : int(rng.bounded(from.size()));
        if (at > 0 && from.at(at).isLowSurrogate())
            --at;
        int end = qMin(int(from.size()), at + 1 + int(rng.bounded(3)));
        if (end < from.size() && from.at(end).isLowSurrogate())
            ++end;
        QString needle = from.mid(at, end - at);
        if (rng.bounded(2))
            needle = needle.toUpper();
        QCOMPARE(describe(filter.find(book, needle)), oracle(book, needle));
    }
}

QTEST_GUILESS_MAIN(TestArchiveFilter)
#include "tst_archivefilter.moc"
