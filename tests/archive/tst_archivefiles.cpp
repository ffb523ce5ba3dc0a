// Book.bkm and the folder files to the byte, loading damaged and hostile files, and
// the default archive.

#include "archive/archivefiles.h"
#include "archive/book.h"
#include "archivetestutil.h"
#include "core/sitesettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;

namespace {

// Builds a bookmark in memory. The number is a qint16 because a folder record stores it in two
// bytes; leaving out info gives an empty description.
std::shared_ptr<Bookmark> bookmark(qint16 nr, const QString& titel, const QString& url,
                                   const QString& info = {})
{
    auto b = std::make_shared<Bookmark>();
    b->setNr(nr);
    b->setTitel(titel);
    b->setUrl(url);
    b->setInfo(info);
    return b;
}

// Builds a folder whose key also makes its file name, while nr stays independent of both:
// folder(-3, 70000, ...) is number -3 with the file "70000.bkm". No bookmark collection is set,
// which a save treats differently from a collection that has entries.
std::shared_ptr<Thema> folder(qint32 nr, qint32 key, const QString& name)
{
    auto t = std::make_shared<Thema>();
    t->setNr(nr);
    t->setSequenz(key);
    t->setFileName(QString::number(key) + u".bkm"_s);
    t->setDirName(name);
    return t;
}

// Every folder number is positive, fits 16 bits and occurs once.
void checkNumbers(const QList<qint32>& numbers)
{
    // The QVERIFY2 macros below return from this helper and not from the test that called it. A
    // bad number still marks the test as failed, but the caller runs on after the call.
    QSet<qint32> seen;
    for (qint32 n : numbers) {
        QVERIFY2(n >= 1 && n <= 32767, qPrintable(QString::number(n)));
        QVERIFY2(!seen.contains(n), qPrintable(QString::number(n)));
        seen.insert(n);
    }
}

} // namespace

// Runs Book, Thema and the archivefiles functions against files in temporary program folders.
// Expected bytes come from indexRecord and folderRecord, and what was saved is read again through
// a second Book or straight from disk, so a value left in memory cannot stand in for a stored one.
// An index record has 336 bytes (key 4, number 4, name 200, file name 128), a folder record 722
// (number 2, title 200, address 200, description 320).
class tst_archivefiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the standard paths at separate test locations, so a run does not touch the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Saves one folder with bookmarks and one without, compares both files byte by byte, then
    // loads them through a new Book to see what reading changes: spaces trimmed, numbers taken
    // from the file, edit marks off.
    void writesBothLayouts()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        auto folders = std::make_shared<ThemaCollection>();
        // Memory numbers are not what is stored: the positions are.
        auto a = folder(7, 12, u"Bücher €"_s);
        auto marks = std::make_shared<BookmarkCollection>();
        // The numbers 9 and 4 must come out as 1 and 2, the positions in the collection. The
        // spaces around the title are written as they are and disappear when the record is read.
        marks->Add(bookmark(9, u"  Straße  "_s, u"http://a/"_s, u"Zeile 1\r\nZeile 2"_s));
        marks->Add(bookmark(4, u"Zwei"_s, u"http://b/"_s));
        a->setColBookmark(marks);
        folders->Add(a);
        // The number -3 is stored as 2, the folder's position. The key 70000 does not fit 16 bits,
        // so it shows that the index holds keys in full width.
        folders->Add(folder(-3, 70000, u"Leer"_s));
        book.setColThema(folders);
        book.setIsEdit(true);
        // A successful save has to clear the edit marks of the book and of the folder; otherwise
        // the next save would write everything again.
        QVERIFY(book.SaveAllThema());
        QVERIFY(!book.IsEdit());
        QVERIFY(!a->IsEdit());

        // In Windows-1252 ü is FC and € is 80. The literal is split after \xFC because a hex
        // escape runs on over following hex digits and would swallow the "c" of "cher"; the split
        // after \xDF below keeps the "e" out in the same way.
        QCOMPARE(readAll(book.indexPath()), indexRecord(12, 1,
                                                        "B\xFC"
                                                        "cher \x80",
                                                        "12.bkm") +
                                                indexRecord(70000, 2, "Leer", "70000.bkm"));
        QCOMPARE(readAll(dir.filePath(u"12.bkm"_s)), folderRecord(1,
                                                                  "  Stra\xDF"
                                                                  "e  ",
                                                                  "http://a/", "Zeile 1\r\nZeile 2") +
                                                         folderRecord(2, "Zwei", "http://b/", ""));
        // A changed folder that never had bookmarks gets no file …
        QVERIFY(!QFileInfo::exists(dir.filePath(u"70000.bkm"_s)));
        QCOMPARE(a->Nr(), 7); // saving leaves the numbers in memory alone

        // … and an empty one when the archive is next read.
        Book loaded(dir.path());
        QVERIFY(loaded.LoadAllThema().found);
        QCOMPARE(loaded.colThema()->Count(), 2);
        // Reading the index does not read the folder files; each folder fetches its own here. This
        // is the step that creates the missing 70000.bkm as an empty file.
        for (const auto& t : *loaded.colThema())
            QVERIFY(t->LoadBookmarks(dir.path()));
        QVERIFY(QFileInfo::exists(dir.filePath(u"70000.bkm"_s)));
        QCOMPARE(QFileInfo(dir.filePath(u"70000.bkm"_s)).size(), 0);
        // An empty folder file leaves the collection null instead of giving one with no entries,
        // so callers have to test the pointer before they use it.
        QVERIFY(!loaded.colThema()->Item(2)->colBookmark());

        const auto first = loaded.colThema()->Item(1);
        QCOMPARE(first->Nr(), 1);
        QCOMPARE(first->Sequenz(), 12);
        QCOMPARE(first->DirName(), u"Bücher €"_s);
        QCOMPARE(loaded.colThema()->Key(1), u">1"_s);
        QCOMPARE(loaded.colThema()->Key(2), u">2"_s);
        QVERIFY(!first->IsEdit()); // the name was assigned, then the flag cleared
        // The maximum is taken over the keys, not the folder numbers, which end at 2 here. New
        // keys are counted on from it.
        QCOMPARE(loaded.SequenzMax(), 70000);
        const auto b = first->colBookmark();
        QCOMPARE(b->Count(), 2);
        QCOMPARE(b->Item(1)->Titel(), u"Straße"_s);
        QCOMPARE(b->Item(1)->Info(), u"Zeile 1\r\nZeile 2"_s);
        QCOMPARE(b->Item(2)->Nr(), 2);
        // A bookmark's key joins the folder's number and its own: folder 1, bookmark 2 gives
        // ">1|2". The folder's number therefore has to be settled before its bookmarks are read.
        QCOMPARE(b->Key(2), u">1|2"_s);
    }

    void unreadFolderKeepsItsFile()
    {
        // A folder renamed before its bookmarks were read has none in memory; saving it
        // must not take the stored ones away.
        QTemporaryDir dir;
        const QByteArray stored = folderRecord(1, "bleibt", "http://b/", "");
        QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s), indexRecord(1, 1, "Alt", "1.bkm")));
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), stored));
        Book book(dir.path());
        QVERIFY(book.LoadAllThema().found);
        // Assigning the name marks the folder as edited, so the save below does meet a changed
        // folder whose collection is still null.
        book.colThema()->Item(1)->setDirName(u"Neu"_s);
        book.setIsEdit(true);
        QVERIFY(book.SaveAllThema());
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)), stored);
        QCOMPARE(readAll(book.indexPath()), indexRecord(1, 1, "Neu", "1.bkm"));
        // The edit marks are cleared even though 1.bkm was passed over; the folder does not stay
        // marked as unsaved.
        QVERIFY(!book.anyEdit());
    }

    // The kept lengths are the field widths of the two layouts. The rows go past the width by a
    // lot, by one character (201 of 200), or fill it exactly (320 of 320), where nothing may be
    // cut.
    void fieldWidths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::newRow("title 250") << u"Titel"_s << 250 << 200;
        QTest::newRow("address 201") << u"Url"_s << 201 << 200;
        QTest::newRow("description 400") << u"Info"_s << 400 << 320;
        QTest::newRow("description 320") << u"Info"_s << 320 << 320;
        QTest::newRow("folder name 210") << u"DirName"_s << 210 << 200;
        QTest::newRow("file name 130") << u"FileName"_s << 130 << 128;
    }
    // Puts one overlong text into one field, saves, loads and expects the first characters up to
    // the field's width. The text must not run into the field behind it, which would shift the
    // rest of the record.
    void fieldWidths()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, kept);
        QTemporaryDir dir;
        QString text;
        // Cycling letters make a cut at the wrong place visible: of a 250 character title the last
        // letter kept is number 199 counted from 0, and 199 % 26 = 17 gives "r". There are no
        // spaces, so trimming on load cannot shorten the result.
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);

        auto t = folder(1, 1, u"F"_s);
        auto b = bookmark(1, u"T"_s, u"U"_s);
        if (field == u"Titel"_s)
            b->setTitel(text);
        else if (field == u"Url"_s)
            b->setUrl(text);
        else if (field == u"Info"_s)
            b->setInfo(text);
        else if (field == u"DirName"_s)
            t->setDirName(text);
        else
            t->setFileName(text);
        // Without a collection the folder file would not be written, and there would be no
        // bookmark to read back.
        t->setColBookmark(std::make_shared<BookmarkCollection>());
        t->colBookmark()->Add(b);
        Book book(dir.path());
        book.setColThema(std::make_shared<ThemaCollection>());
        book.colThema()->Add(t);
        if (field == u"FileName"_s) {
            // No such name is a folder file's, so a save replaces it: the field is seen
            // in the record as the writer lays it out.
            const QByteArray index = archivefiles::encodeIndex(book.colThema().get());
            // One folder gives one record of 4 + 4 + 200 + 128 = 336 bytes, so the file name
            // begins at 208. The 130 letters are cut to 128 and fill the field, which leaves no
            // padding in the comparison.
            QCOMPARE(index.size(), 336);
            QCOMPARE(index.mid(208, 128), text.left(kept).toLatin1());
            return;
        }
        QVERIFY(book.SaveAllThema());

        Book loaded(dir.path());
        QVERIFY(loaded.LoadAllThema().found);
        const auto lt = loaded.colThema()->Item(1);
        QVERIFY(lt->LoadBookmarks(dir.path()));
        QString got;
        if (field == u"DirName"_s)
            got = lt->DirName();
        else if (field == u"FileName"_s)
            got = lt->FileName();
        else {
            const auto lb = lt->colBookmark()->Item(1);
            got = field == u"Titel"_s ? lb->Titel() : field == u"Url"_s ? lb->Url() : lb->Info();
        }
        QCOMPARE(got, text.left(kept));
    }

    // The extra column is the change from two whole records. For the index 672 + 28 = 700 and 672
    // - 1 = 671; for the folder file 1444 + 721 is one byte short of a third record.
    void partialRecords_data()
    {
        QTest::addColumn<bool>("index");
        QTest::addColumn<int>("extra");
        QTest::newRow("index 700 bytes") << true << 28;
        QTest::newRow("index 671 bytes") << true << -1;
        QTest::newRow("folder 1444+721 bytes") << false << 721;
        QTest::newRow("folder 1444+1 bytes") << false << 1;
    }
    // A piece of a record at the end is ignored and the whole records before it still load; the
    // file is not refused because of it.
    void partialRecords()
    {
        QFETCH(bool, index);
        QFETCH(int, extra);
        QTemporaryDir dir;
        const int size = index ? 336 : 722;
        QByteArray data = index ? indexRecord(1, 1, "A", "1.bkm") + indexRecord(2, 2, "B", "2.bkm")
                                : folderRecord(1, "A", "a", "") + folderRecord(2, "B", "b", "");
        if (extra > 0)
            data += QByteArray(extra, 'x');
        else
            data.chop(-extra);
        // Integer division counts the whole records: 700 / 336 = 2, 671 / 336 = 1, 2165 / 722 = 2
        // and 1445 / 722 = 2.
        const int expect = int(data.size() / size);
        if (index) {
            QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s), data));
            Book book(dir.path());
            QVERIFY(book.LoadAllThema().found);
            QCOMPARE(book.colThema()->Count(), expect);
        } else {
            QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), data));
            Thema t;
            t.setFileName(u"1.bkm"_s);
            QVERIFY(t.LoadBookmarks(dir.path()));
            QCOMPARE(t.colBookmark()->Count(), expect);
            // The next bookmark number follows the highest one loaded, so with records 1 and 2 it
            // is 3. The broken tail must not count as a number.
            QCOMPARE(t.GetNewKey().key, expect + 1);
        }
    }

    // The first holder of a usable number keeps it. A number that is repeated or not positive is
    // replaced by the record's position, counted from 1, if that is free. In {2, 2, 5} the second
    // record wants position 2, which is taken, and gets 1; in {2, 3, 2} the third finds 3 taken
    // and gets 1 as well.
    void damagedNumbers_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("healthy") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        QTest::newRow("repeated") << QList<int>{1, 1, 1} << QList<int>{1, 2, 3};
        QTest::newRow("repeat of a position") << QList<int>{2, 2, 5} << QList<int>{2, 1, 5};
        QTest::newRow("position taken too") << QList<int>{2, 3, 2} << QList<int>{2, 3, 1};
        QTest::newRow("negative and zero") << QList<int>{-1, 0, -32768} << QList<int>{1, 2, 3};
        QTest::newRow("16-bit extremes") << QList<int>{32767, -32768, 32767} << QList<int>{32767, 2, 3};
    }
    // Runs the same stored numbers through a folder file and through the index, because both
    // loaders have to repair them alike.
    void damagedNumbers()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, expected);
        QTemporaryDir dir;
        QByteArray folderData;
        QByteArray indexData;
        for (int i = 0; i < stored.size(); ++i) {
            folderData += folderRecord(qint16(stored[i]), "t", "u", "");
            // The keys and file names count up from 1 and stay healthy, so the folder numbers are
            // the one thing damaged in the index.
            indexData += indexRecord(i + 1, stored[i], "d", QByteArray::number(i + 1) + ".bkm");
        }
        // The folder data goes to 9.bkm, a name the index does not use, since its records point at
        // 1.bkm to 3.bkm.
        QVERIFY(writeAll(dir.filePath(u"9.bkm"_s), folderData));
        QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s), indexData));

        Thema t;
        t.setNr(9);
        t.setFileName(u"9.bkm"_s);
        QVERIFY(t.LoadBookmarks(dir.path()));
        QList<int> got;
        for (const auto& b : *t.colBookmark())
            got << b->Nr();
        QCOMPARE(got, expected);
        // The next number is one that no bookmark has.
        QVERIFY(!got.contains(t.GetNewKey().key));

        Book book(dir.path());
        QVERIFY(book.LoadAllThema().found);
        got.clear();
        for (const auto& f : *book.colThema())
            got << f->Nr();
        QCOMPARE(got, expected);
        // A new folder gets a key no folder has, and a number no folder has.
        const KeyResult k = book.GetNewKey();
        QVERIFY(k);
        QVERIFY(!got.contains(k.key));
        // A key and a folder number are separate things: keys may exceed 16 bits, numbers may not.
        // With 32767 already given out, as in the last row, one more than the highest would be
        // 32768, so a free number lower down has to be found.
        const qint32 nr = book.newFolderNr(k.key);
        QVERIFY(nr >= 1 && nr <= 32767);
        QVERIFY(!got.contains(nr));
    }

    // The index stores folder numbers in 32 bits, so it can hold values that a 16-bit number
    // cannot. Each one here is out of range and gives way to its position. The smallest qint32 is
    // included because it has no positive counterpart: negating it would overflow.
    void outOfRangeIndexNumbers()
    {
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s),
                         indexRecord(1, 40000, "a", "1.bkm") + indexRecord(2, -70000, "b", "2.bkm") +
                             indexRecord(3, std::numeric_limits<qint32>::min(), "c", "3.bkm")));
        Book book(dir.path());
        QVERIFY(book.LoadAllThema().found);
        QList<qint32> got;
        for (const auto& f : *book.colThema())
            got << f->Nr();
        QCOMPARE(got, (QList<qint32>{1, 2, 3}));
    }

    void allByteValues()
    {
        // Every byte in a text field reads back as its Windows-1252 character and is
        // written back as the same byte; NUL reads as a space.
        QTemporaryDir dir;
        // Holds the 255 values from 1 to 255. NUL is left out here and is put into the address and
        // the description separately.
        QByteArray bytes;
        for (int i = 1; i < 256; ++i)
            bytes.append(char(i));
        // The title takes the values 1 to 198 and is exactly 200 bytes with its two x; the address
        // takes the other 57. The letters at the ends protect the contents from trimming, above
        // all the two NULs, which read as spaces and would be lost without the z. The explicit
        // length is needed because a plain literal ends at its first NUL.
        const QByteArray titel = "x" + bytes.left(198) + "x";
        const QByteArray url = "y" + bytes.mid(198) + QByteArray("\0\0z", 3);
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), folderRecord(1, titel, url, QByteArray("a\0b", 3))));
        Thema t;
        t.setFileName(u"1.bkm"_s);
        QVERIFY(t.LoadBookmarks(dir.path()));
        const auto b = t.colBookmark()->Item(1);
        // The expected text comes from Qt's own decoder, so the check does not lean on the
        // conversion it tests. decode() returns a proxy object, and the cast gives QCOMPARE two
        // values of the same type.
        QCOMPARE(b->Titel(), QStringDecoder("windows-1252").decode(titel).operator QString());
        QCOMPARE(b->Info(), u"a b"_s);
        QVERIFY(b->Url().endsWith(u"  z"_s));

        // Loading leaves the folder unmarked and a save passes over unmarked folders, so the mark
        // is set by hand to have the file written.
        t.setIsEdit(true);
        QVERIFY(t.SaveBookmarks(dir.path()));
        // NUL is the one value that does not survive the round trip: it was read as a space and is
        // written as one. The other 255 come back unchanged.
        QByteArray cleanUrl = url;
        cleanUrl.replace('\0', ' ');
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)), folderRecord(1, titel, cleanUrl, "a b"));
    }

    void textsReadLaterStayAsLoaded()
    {
        // Loaded bookmarks read their texts from the file bytes only when asked: what
        // the caller then sees must not depend on when it asks, on what became of the
        // bytes it handed over, on copies, or on texts assigned in between.
        QByteArray data = folderRecord(1, "  Titel eins ", "http://a.example/", QByteArray("Info\0x", 6)) +
                          folderRecord(2, "Titel zwei", "http://b.example/", "");
        const auto marks = archivefiles::parseFolder(data, 4);
        data.fill('#');                        // the caller's buffer is its own again
        const Bookmark copy = *marks->Item(1); // taken before any text was read
        // Assigned before any other text of this bookmark was read. The title and description must
        // still come from the loaded record, and the copy taken above must keep the old address.
        marks->Item(1)->setUrl(u"http://neu.example/"_s);
        QCOMPARE(marks->Item(1)->Titel(), u"Titel eins"_s);
        QCOMPARE(marks->Item(1)->Url(), u"http://neu.example/"_s);
        QCOMPARE(marks->Item(1)->Info(), u"Info x"_s);
        QCOMPARE(copy.Url(), u"http://a.example/"_s);
        QCOMPARE(copy.Titel(), u"Titel eins"_s);
        marks->Item(2)->setInfo(u"neu"_s);
        QCOMPARE(marks->Item(2)->Titel(), u"Titel zwei"_s);
        QCOMPARE(marks->Item(2)->Url(), u"http://b.example/"_s);
        QCOMPARE(marks->Item(2)->Info(), u"neu"_s);
        // Encoding mixes loaded and assigned texts. The loaded ones go out as they were read, so
        // the title has lost its outer spaces and the NUL in the description is a space.
        QCOMPARE(archivefiles::encodeFolder(*marks),
                 folderRecord(1, "Titel eins", "http://neu.example/", "Info x") +
                     folderRecord(2, "Titel zwei", "http://b.example/", "neu"));
    }

    void unreadableFiles()
    {
        // A file that cannot be read is reported and nothing is replaced.
        QTemporaryDir dir;
        // A directory with the file's name exists but cannot be opened for reading as a file.
        // Unlike withdrawn permissions, this also works when the tests run as an administrator.
        QVERIFY(QDir(dir.path()).mkdir(u"Book.bkm"_s));
        Book book(dir.path());
        auto kept = std::make_shared<ThemaCollection>();
        book.setColThema(kept);
        const LoadResult r = book.LoadAllThema();
        QVERIFY(!r.result);
        QVERIFY(r.result.error.contains(u"Book.bkm"_s));
        // Compares the pointers: after a failed load the book still holds the very collection it
        // had before, not an empty new one.
        QCOMPARE(book.colThema(), kept);
        // A missing index is created empty on loading; one that is there but unreadable must not
        // be treated as missing and replaced.
        QVERIFY(QFileInfo(dir.filePath(u"Book.bkm"_s)).isDir());

        QVERIFY(QDir(dir.path()).mkdir(u"5.bkm"_s));
        Thema t;
        t.setFileName(u"5.bkm"_s);
        const FileResult fr = t.LoadBookmarks(dir.path());
        QVERIFY(!fr);
        // The collection stays null, which marks the bookmarks as not read. A later save then
        // leaves the stored file alone, as in unreadFolderKeepsItsFile.
        QVERIFY(!t.colBookmark());
    }

    void oversizedFiles()
    {
        // 100 MB: more records than numbers exist. Refused, and left as it is.
        QTemporaryDir dir;
        // 104857600 bytes would be 312076 index records or 145232 folder records, while only 32767
        // different numbers exist, so unique numbers could not be given to all of them.
        const qint64 size = 100LL * 1024 * 1024;
        for (const QString& name : {u"Book.bkm"_s, u"1.bkm"_s}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the length without the test having to write the contents itself.
            QVERIFY(f.resize(size));
        }
        Book book(dir.path());
        QVERIFY(!book.LoadAllThema().result);
        Thema t;
        t.setFileName(u"1.bkm"_s);
        QVERIFY(!t.LoadBookmarks(dir.path()));
        // A refused file keeps its full length: it is neither cut down to what would fit nor
        // created afresh.
        QCOMPARE(QFileInfo(dir.filePath(u"Book.bkm"_s)).size(), size);
        QCOMPARE(QFileInfo(dir.filePath(u"1.bkm"_s)).size(), size);
    }

    // The used column is what is left of the stored name once everything up to the last slash,
    // backslash or colon is dropped, provided that the rest is digits followed by ".bkm" in lower
    // case. "C:\Daten\4.bkm" leaves "4.bkm"; "../x.bkm" leaves "x.bkm", which has no number and
    // gives an empty result.
    void fileNamesStayInProgramFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used"); // empty: no file of that name is opened
        QTest::newRow("plain") << u"4.bkm"_s << u"4.bkm"_s;
        QTest::newRow("parent") << u"../4.bkm"_s << u"4.bkm"_s;
        QTest::newRow("absolute") << u"/tmp/4.bkm"_s << u"4.bkm"_s;
        QTest::newRow("backslashes") << u"C:\\Daten\\4.bkm"_s << u"4.bkm"_s;
        QTest::newRow("drive only") << u"C:4.bkm"_s << u"4.bkm"_s;
        QTest::newRow("dot dot") << u".."_s << QString();
        QTest::newRow("trailing slash") << u"sub/"_s << QString();
        QTest::newRow("index file") << u"book.BKM"_s << QString();
        // Only "<number>.bkm" names a folder file; any other file of the program
        // folder is never read, written or deleted through the index.
        QTest::newRow("preferences") << u"Pref.mbp"_s << QString();
        QTest::newRow("licence") << u"Lizenz.txt"_s << QString();
        QTest::newRow("backup copy") << u"1.bkm.bak"_s << QString();
        QTest::newRow("the program") << u"tamarex"_s << QString();
        QTest::newRow("other name") << u"x.bkm"_s << QString();
        QTest::newRow("parent, other name") << u"../x.bkm"_s << QString();
        QTest::newRow("upper case") << u"4.BKM"_s << QString();
        QTest::newRow("sign") << u"-4.bkm"_s << QString();
        QTest::newRow("no number") << u".bkm"_s << QString();
    }
    // Checks the name rule by itself first, then takes a folder with the stored name through
    // loading, saving and deleting, and compares every neighbouring file afterwards.
    void fileNamesStayInProgramFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QCOMPARE(archivefiles::safeFileName(stored), used);

        // Through the whole cycle: load, save, delete touch only folder files of the
        // program folder.
        QTemporaryDir outer;
        // The program folder lies one level down, so that "../4.bkm" and "../x.bkm" would reach
        // real files in the parent folder if the path were followed.
        QVERIFY(QDir(outer.path()).mkdir(u"app"_s));
        const QString app = outer.filePath(u"app"_s);
        const QByteArray outside = folderRecord(1, "outside", "o", "");
        for (const QString& name : {u"x.bkm"_s, u"4.bkm"_s})
            QVERIFY(writeAll(outer.filePath(name), outside));
        // Files that read as bookmarks if they were taken for folder files.
        const QByteArray foreign = folderRecord(1, "fremd", "f", "");
        const QStringList others{u"Pref.mbp"_s, u"Lizenz.txt"_s, u"1.bkm.bak"_s, u"tamarex"_s,
                                 u"x.bkm"_s,    u"4.BKM"_s,      u"-4.bkm"_s,    u".bkm"_s};
        for (const QString& name : others)
            QVERIFY(writeAll(app + u"/"_s + name, foreign));
        QVERIFY(writeAll(app + u"/Book.bkm"_s, indexRecord(1, 1, "F", stored.toLatin1())));
        Book book(app);
        QVERIFY(book.LoadAllThema().found);
        const auto t = book.colThema()->Item(1);
        QVERIFY(t->LoadBookmarks(app));
        // Null in every row, for one of two reasons: the usable name had no file yet and got an
        // empty one, or the name was not usable and no file was opened. Loading succeeds in both
        // cases.
        QCOMPARE(bool(t->colBookmark()), false);
        QCOMPARE(QFileInfo::exists(app + u"/4.bkm"_s), !used.isEmpty()); // created empty, as missing
        // Both marks below are needed: the folder's for its own file, the book's for the index
        // that may have to take up a new file name.
        t->setColBookmark(std::make_shared<BookmarkCollection>());
        t->colBookmark()->Add(bookmark(1, u"neu"_s, u"n"_s));
        t->setIsEdit(true);
        book.setIsEdit(true);

        // A folder without a usable name gets a file of its own when it is saved.
        QVERIFY(book.SaveAllThema());
        // A replacement name is made from the next key. The highest key here is 1, so the file is
        // 2.bkm; in repeatedFileNames the keys 1 and 2 lead to 3.bkm.
        const QString file = used.isEmpty() ? u"2.bkm"_s : used;
        QCOMPARE(readAll(app + u"/"_s + file).size(), 722);
        // A usable stored name stays in the index as it was, path included: "../4.bkm" is written
        // back unchanged although the file in use is 4.bkm in the program folder. Only an unusable
        // name is replaced.
        QCOMPARE(readAll(app + u"/Book.bkm"_s),
                 indexRecord(1, 1, "F", (used.isEmpty() ? file : stored).toLatin1()));
        QVERIFY(book.DeleteThema(1));
        QVERIFY(!QFileInfo::exists(app + u"/"_s + file));

        // One of these names may be the very one the index stored, as in the row "preferences".
        // Even then saving and deleting must leave the file as it was.
        for (const QString& name : others)
            QVERIFY2(readAll(app + u"/"_s + name) == foreign, qPrintable(name));
        for (const QString& name : {u"x.bkm"_s, u"4.bkm"_s})
            QCOMPARE(readAll(outer.filePath(name)), outside);
        QVERIFY(QFileInfo(app + u"/Book.bkm"_s).isFile());
        // The parent folder holds what the test put there and nothing else. entryList sorts by
        // name, which is the order of the expected list.
        QCOMPARE(QDir(outer.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{u"4.bkm"_s, u"app"_s, u"x.bkm"_s}));
    }

    void repeatedFileNames()
    {
        // Two folders that name one file: both show what it holds, and saving gives the
        // second a file of its own, so neither overwrites the other's bookmarks.
        QTemporaryDir dir;
        const QByteArray stored =
            folderRecord(1, "A", "http://a/", "") + folderRecord(2, "B", "http://b/", "");
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), stored));
        // The two stored names differ as text and become the same file only when the path is
        // dropped, so the clash has to be found on the resolved name.
        QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s),
                         indexRecord(1, 1, "Eins", "1.bkm") + indexRecord(2, 2, "Zwei", "../1.bkm")));
        Book book(dir.path());
        QVERIFY(book.LoadAllThema().found);
        for (const auto& t : *book.colThema())
            QVERIFY(t->LoadBookmarks(dir.path()));
        const auto two = book.colThema()->Item(2);
        QCOMPARE(two->colBookmark()->Count(), 2);
        // Leaves B alone in the second folder. It was number 2 when loaded and is stored as number
        // 1, its new position.
        two->colBookmark()->Remove(1);
        two->setIsEdit(true);
        book.setIsEdit(true);
        QVERIFY(book.SaveAllThema());
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)), stored);
        QCOMPARE(readAll(dir.filePath(u"3.bkm"_s)), folderRecord(1, "B", "http://b/", ""));
        QCOMPARE(readAll(book.indexPath()),
                 indexRecord(1, 1, "Eins", "1.bkm") + indexRecord(2, 2, "Zwei", "3.bkm"));

        // Deleting the second folder deletes its own file only.
        QVERIFY(book.DeleteThema(2));
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)), stored);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"3.bkm"_s)));
    }

    void randomBytes()
    {
        // Whatever the files hold, loading gives unique usable numbers and no field
        // wider than its layout; an index without one whole record is refused.
        QRandomGenerator rng(20240605);
        QTemporaryDir dir;
        for (int round = 0; round < 200; ++round) {
            // The upper limit is excluded, so a round has 0 to 2887 bytes: up to eight index
            // records or three folder records, usually with a piece left over.
            const int len = int(rng.bounded(4 * 722));
            QByteArray data(len, Qt::Uninitialized);
            for (char& c : data)
                c = char(rng.bounded(256));
            // Some rounds favour small numbers, so repeats are common.
            if (round % 2)
                for (int i = 0; i + 8 < len; i += 336)
                    data[i + 4] = char(rng.bounded(4)), data[i + 5] = data[i + 6] = data[i + 7] = 0;

            const auto entries = archivefiles::parseIndex(data);
            QCOMPARE(entries.size(), len / 336);
            QList<qint32> numbers;
            for (const auto& e : entries) {
                numbers << e.nr;
                // Each byte of a field becomes one character, so the field widths in bytes are
                // also the limits for the number of characters.
                QVERIFY(e.dirName.size() <= 200 && e.fileName.size() <= 128);
                QVERIFY(!e.dirName.startsWith(u' ') && !e.dirName.endsWith(u' '));
            }
            // In odd rounds the four number bytes of the index records, at offset 4 and lowest
            // byte first, give values from 0 to 3. This check then sees repeats and zeros that
            // evenly random 32-bit numbers would hardly ever produce.
            checkNumbers(numbers);

            int maxNr = 0;
            // The same bytes are read once more as a folder file, where the number is the first
            // two bytes of each 722 byte record.
            const auto marks = archivefiles::parseFolder(data, 3, &maxNr);
            QCOMPARE(marks->Count(), len / 722);
            numbers.clear();
            for (const auto& b : *marks) {
                numbers << b->Nr();
                QVERIFY(b->Titel().size() <= 200 && b->Url().size() <= 200 && b->Info().size() <= 320);
                QVERIFY(!b->Info().contains(QChar(0)));
            }
            checkNumbers(numbers);

            // All rounds share one program folder, so folder files created in earlier rounds stay
            // and may be met again.
            QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s), data));
            Book book(dir.path());
            const LoadResult r = book.LoadAllThema();
            // Bytes short of one record are no archive at all; any more load.
            QCOMPARE(bool(r.result), len == 0 || len >= 336);
            // result says whether reading worked, found whether there is an archive to go through.
            // The file names in it are random too, and a folder whose name is not usable must
            // still load without an error.
            if (r.found) {
                for (const auto& t : *book.colThema())
                    QVERIFY(t->LoadBookmarks(dir.path()));
            }
        }
        // Nothing but plain names inside the folder was created.
        for (const QString& name : QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
            QVERIFY2(QFileInfo(dir.filePath(name)).isFile(), qPrintable(name));
    }

    // Saves two folders, sets the dates of all files back, changes one folder and saves again. The
    // dates then show which files the second save wrote.
    void onlyChangedFoldersWritten()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        auto folders = std::make_shared<ThemaCollection>();
        for (int k : {1, 2}) {
            auto t = folder(k, k, u"F%1"_s.arg(k));
            t->setColBookmark(std::make_shared<BookmarkCollection>());
            t->colBookmark()->Add(bookmark(1, u"t"_s, u"u"_s));
            folders->Add(t);
        }
        book.setColThema(folders);
        QVERIFY(book.SaveAllThema());

        // Three days is far more than the time resolution of any file system, so a rewritten file
        // is certain to look newer.
        const QDateTime past = QDateTime::currentDateTime().addDays(-3);
        for (const QString& name : {u"1.bkm"_s, u"2.bkm"_s, u"Book.bkm"_s}) {
            QFile f(dir.filePath(name));
            // Setting the time needs an open file. ReadWrite keeps the contents, while WriteOnly
            // alone would empty the file.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        // Reads the date back instead of comparing with past, because a file system may store
        // times more coarsely than QDateTime holds them.
        const QDateTime before = QFileInfo(dir.filePath(u"1.bkm"_s)).lastModified();
        folders->Item(2)->colBookmark()->Add(bookmark(2, u"neu"_s, u"n"_s));
        folders->Item(2)->setIsEdit(true);
        book.setIsEdit(true);
        QVERIFY(book.SaveAllThema());
        QCOMPARE(QFileInfo(dir.filePath(u"1.bkm"_s)).lastModified(), before);
        QVERIFY(QFileInfo(dir.filePath(u"2.bkm"_s)).lastModified() > before);
        QVERIFY(QFileInfo(dir.filePath(u"Book.bkm"_s)).lastModified() > before);
        QCOMPARE(readAll(dir.filePath(u"2.bkm"_s)).size(), 2 * 722);
        QCOMPARE(readAll(book.indexPath()).size(), 2 * 336);
    }

    // A first start in an empty folder: loading finds no archive and creates an empty index, then
    // InitArchive writes the default folder with its three bookmarks and loads it.
    void defaultArchive()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QVERIFY(!book.LoadAllThema().found);
        QVERIFY(QFileInfo::exists(book.indexPath())); // created empty
        const LoadResult r = book.InitArchive();
        QVERIFY(r.result);
        QVERIFY(r.found);

        QCOMPARE(readAll(book.indexPath()), indexRecord(1, 1, "Info + Lizenzvertrag", "1.bkm"));
        // The licence is stored with its full path and not as the bare name, so its address does
        // not depend on a folder to resolve it against.
        const QByteArray lizenz = QDir(dir.path()).filePath(u"Lizenz.txt"_s).toUtf8();
        QVERIFY(lizenz.endsWith("/Lizenz.txt"));
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)),
                 folderRecord(1, "Tamarex Software-Lizenzvertrag", lizenz, "") +
                     folderRecord(2, "Downloadseite zur Tamarex Software und Dokumentation",
                                  sitesettings::makerDownloadUrl().toLatin1(), "") +
                     folderRecord(3, "Die Website von Velkona", sitesettings::makerSiteUrl().toLatin1(), ""));

        // Loaded again at once: the folder is there and its key is counted.
        QCOMPARE(book.colThema()->Count(), 1);
        QCOMPARE(book.colThema()->Item(1)->Nr(), 1);
        QCOMPARE(book.SequenzMax(), 1);
        QVERIFY(!book.anyEdit());
        // The default folder has key 1, and the next key counts on from it. If InitArchive did not
        // load what it wrote, key 1 would be given out a second time.
        const KeyResult next = book.GetNewKey();
        QCOMPARE(next.key, 2);
    }

    // Below a folder name the code page cannot hold, the licence's address is kept as
    // its file: URL, the same file, not as a path full of "?".
    void defaultArchiveBelowAFolderBeyondTheCodePage()
    {
        QTemporaryDir base;
        QDir dir(base.path());
        QVERIFY(dir.mkdir(u"\u042E\u0437\u0435\u0440"_s));
        QVERIFY(dir.cd(u"\u042E\u0437\u0435\u0440"_s));
        Book book(dir.path());
        QVERIFY(book.InitArchive().result);
        // The URL holds the UTF-8 bytes percent-encoded, which are plain ASCII: the first letter,
        // U+042E, is D0 AE and becomes "%D0%AE". The slashes of the base path are excluded from
        // the encoding so that it stays a path.
        const QByteArray lizenz =
            "file://" + QUrl::toPercentEncoding(base.path(), "/") + "/%D0%AE%D0%B7%D0%B5%D1%80/Lizenz.txt";
        // The first 722 bytes are the licence's record; the other two bookmarks do not depend on
        // the folder's name.
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)).left(722),
                 folderRecord(1, "Tamarex Software-Lizenzvertrag", lizenz, ""));
    }

    // A 1.bkm without an index is left over from an earlier archive, and the default folder needs
    // that name. The old file is moved aside first, to a name that is still free.
    void defaultArchiveKeepsLeftover()
    {
        QTemporaryDir dir;
        const QByteArray first = folderRecord(1, "alt", "http://alt/", "");
        const QByteArray second = folderRecord(1, "noch älter", "http://older/", "");
        QVERIFY(writeAll(dir.filePath(u"1.bkm.bak"_s), second));
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), first));
        Book book(dir.path());
        QVERIFY(book.InitArchive().found);
        // The older backup keeps its name and contents; because .bak is taken, the leftover goes
        // to .bak2. Writing it to .bak would destroy the older bookmarks.
        QCOMPARE(readAll(dir.filePath(u"1.bkm.bak"_s)), second);
        QCOMPARE(readAll(dir.filePath(u"1.bkm.bak2"_s)), first);
        QCOMPARE(readAll(dir.filePath(u"1.bkm"_s)).size(), 3 * 722);

        // An empty leftover holds nothing to keep.
        QTemporaryDir clean;
        QVERIFY(writeAll(clean.filePath(u"1.bkm"_s), {}));
        Book fresh(clean.path());
        QVERIFY(fresh.InitArchive().found);
        QVERIFY(!QFileInfo::exists(clean.filePath(u"1.bkm.bak"_s)));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_archivefiles)
#include "tst_archivefiles.moc"
