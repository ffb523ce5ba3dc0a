// Numbers, keys, counters and change flags of the archive model, and deleting folders.

#include "archive/book.h"
#include "archivetestutil.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;

// Pins down the rules of the archive model, from its 1-based collections up to the files a Book
// writes and removes. The first tests work on collections and on the counters from which books and
// folders draw new keys, with the limits at which a key is refused. The later ones follow the
// change flags into saving and deleting: a delete saves the rest of the book as well, and a
// folder's file goes only when the index has stopped naming it. Each test that touches files has
// its own temporary directory.
class tst_archivemodel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void collectionPositions()
    {
        // 1-based at the boundary: Insert(pos) leaves the item standing at pos.
        Collection<Bookmark> c;
        auto a = std::make_shared<Bookmark>();
        auto b = std::make_shared<Bookmark>();
        auto x = std::make_shared<Bookmark>();
        // A position outside the collection gives a null pointer, here on an empty one and at the
        // end of the test past the last item.
        QVERIFY(!c.Item(1));
        c.Add(a, u">1|1"_s);
        c.Add(b);
        // Turns a, b into a, x, b: the item that stood at position 2 moves up by one.
        QVERIFY(c.Insert(2, x));
        QCOMPARE(c.Item(1), a);
        QCOMPARE(c.Item(2), x);
        QCOMPARE(c.Item(3), b);
        QCOMPARE(c.Key(1), u">1|1"_s);
        // Keys belong to items, not positions: a keeps its key, and x, put in without one, has an
        // empty key.
        QVERIFY(c.Key(2).isEmpty());
        // With three items the allowed positions are 1 to 4, so 0 and 5 are the nearest ones to be
        // refused.
        QVERIFY(!c.Insert(0, x) && !c.Insert(5, x));
        // The same object may stand in the collection twice; after the removal below the order is
        // x, b, x.
        QVERIFY(c.Insert(4, x)); // Count()+1 appends
        QVERIFY(!c.Remove(0) && !c.Remove(5));
        QVERIFY(c.Remove(1));
        QCOMPARE(c.Count(), 3);
        QCOMPARE(c.Item(1), x);
        QVERIFY(!c.Item(4));
    }

    void bookKeys()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QCOMPARE(book.GetNewKey().key, 1);
        QCOMPARE(book.GetNewKey().key, 2);
        // GetNewKey moves the counter on by itself; it ends at the last key given out.
        QCOMPARE(book.SequenzMax(), 2);

        // A file left over from a lost index is never taken over by a new folder.
        QVERIFY(writeAll(dir.filePath(u"3.bkm"_s), folderRecord(1, "old", "http://old/", "")));
        // Key 3 would name the existing 3.bkm, so it is skipped and 4 is given out.
        QCOMPARE(book.GetNewKey().key, 4);
    }

    void bookKeyLimit_data()
    {
        QTest::addColumn<qint32>("sequenzMax");
        QTest::addColumn<qint32>("expected"); // 0: refused
        QTest::newRow("last folder number") << qint32(32766) << qint32(32767);
        // Keys count every folder ever made; the number a new folder shows is chosen
        // apart from its key (newFolderNr).
        QTest::newRow("past folder numbers") << qint32(32767) << qint32(32768);
        QTest::newRow("largest 32-bit") << std::numeric_limits<qint32>::max() << qint32(0);
        // A counter below zero is treated as if no key had been given out yet, so the next one is
        // 1.
        QTest::newRow("negative counter") << qint32(-10) << qint32(1);
    }
    void bookKeyLimit()
    {
        QFETCH(qint32, sequenzMax);
        QFETCH(qint32, expected);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setSequenzMax(sequenzMax);
        const KeyResult k = book.GetNewKey();
        // A KeyResult is true only when it carries a key; otherwise its error text says why.
        QCOMPARE(bool(k), expected != 0);
        if (k) {
            QCOMPARE(k.key, expected);
            QCOMPARE(book.SequenzMax(), expected);
        } else {
            // A key past the largest 32-bit value cannot be stored: refused, counter kept.
            QVERIFY(!k.error.isEmpty());
            QCOMPARE(book.SequenzMax(), sequenzMax);
        }
    }

    void newFolderNumbers()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QCOMPARE(book.newFolderNr(5), 5); // no folders yet: the key itself
        auto folders = std::make_shared<ThemaCollection>();
        // Leaves gaps at 3 and 4 and takes the highest 16-bit number, so that a search going on
        // from the highest one would find nothing.
        for (qint32 nr : {1, 2, 5, 32767}) {
            auto t = std::make_shared<Thema>();
            t->setNr(nr);
            folders->Add(t);
        }
        book.setColThema(folders);
        QCOMPARE(book.newFolderNr(7), 7);
        // 1, 2 and 5 are in use, so the first gap is 3; the wanted number only counts while it is
        // free and fits 16 bits.
        QCOMPARE(book.newFolderNr(5), 3);     // taken: the smallest free one
        QCOMPARE(book.newFolderNr(32768), 3); // past 16 bits
        auto full = std::make_shared<ThemaCollection>();
        for (qint32 nr = 1; nr <= 32767; ++nr) {
            auto t = std::make_shared<Thema>();
            t->setNr(nr);
            full->Add(t);
        }
        book.setColThema(full);
        QCOMPARE(book.newFolderNr(40000), 0); // every number taken
    }

    void folderKeys()
    {
        QTemporaryDir dir;
        Thema fresh;
        QCOMPARE(fresh.GetNewKey().key, 1);

        QByteArray five;
        for (int i = 1; i <= 5; ++i)
            five += folderRecord(qint16(i), "t", "u", "");
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s), five));
        Thema loaded;
        loaded.setNr(1);
        loaded.setFileName(u"1.bkm"_s);
        QVERIFY(loaded.LoadBookmarks(dir.path()));
        // Loading sets the counter from the records: the highest number read is 5, so the next key
        // is 6.
        QCOMPARE(loaded.GetNewKey().key, 6);

        Thema full;
        full.setItCounter(32766);
        // 32767 is the largest value of a 16-bit bookmark number; the call after it has nothing
        // left to give and must report an error.
        QCOMPARE(full.GetNewKey().key, 32767);
        const KeyResult refused = full.GetNewKey();
        QVERIFY(!refused);
        QVERIFY(!refused.error.isEmpty());
        full.setItCounter(32766); // the refusal left the counter where it was
        QVERIFY(full.GetNewKey());

        Thema negative;
        negative.setItCounter(-4);
        QCOMPARE(negative.GetNewKey().key, 1);
    }

    void folderNumberRange_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("32767") << 32767 << true;
        QTest::newRow("-32768") << -32768 << true;
        QTest::newRow("32768") << 32768 << false;
        QTest::newRow("-32769") << -32769 << false;
        QTest::newRow("70000") << 70000 << false;
    }
    void folderNumberRange()
    {
        QFETCH(qint32, value);
        QFETCH(bool, accepted);
        Thema t;
        // Starts from a known number, so that a refused call can be seen to leave it alone.
        QVERIFY(t.setNr(12));
        // The value comes in wider than it is kept. Cut down to 16 bits, 70000 would silently
        // become 4464, so it has to be refused instead.
        QCOMPARE(t.setNr(value), accepted);
        QCOMPARE(t.Nr(), accepted ? value : 12);
    }

    void changeFlags()
    {
        Thema t;
        QVERIFY(!t.IsEdit());
        t.setDirName(u"A"_s);
        QVERIFY(t.IsEdit());
        t.setIsEdit(false);
        t.setDirName(u"A"_s); // the same name still counts as a change
        QVERIFY(t.IsEdit());

        QTemporaryDir dir;
        Book book(dir.path());
        QVERIFY(!book.IsEdit() && !book.anyEdit());
        auto folders = std::make_shared<ThemaCollection>();
        folders->Add(folder(1, u"A"_s));
        // Clears the folder's flag, so that the checks below start from an unchanged book.
        folders->Item(1)->setIsEdit(false);
        book.setColThema(folders);
        QVERIFY(!book.anyEdit());
        folders->Item(1)->setIsEdit(true);
        // The book counts as changed as soon as one of its folders is, without a change of its
        // own.
        QVERIFY(book.anyEdit());
    }

    void deleteInvalidPosition()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QVERIFY(!book.DeleteThema(1)); // no collection at all
        auto folders = std::make_shared<ThemaCollection>();
        folders->Add(folder(1, u"A"_s, 1));
        book.setColThema(folders);
        QVERIFY(!book.DeleteThema(0));
        QVERIFY(!book.DeleteThema(2));
        QCOMPARE(folders->Count(), 1);
        // A refused delete must not save either, so no index file has come into being.
        QVERIFY(!QFileInfo::exists(book.indexPath()));
    }

    void deleteFolder()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        auto folders = std::make_shared<ThemaCollection>();
        folders->Add(folder(1, u"Mit Datei"_s, 2));
        folders->Add(folder(2, u"Ohne Datei"_s));
        folders->Add(folder(3, u"Geändert"_s, 1));
        book.setColThema(folders);
        // Only folders with bookmarks get a file here; the second one has no collection and is
        // known to the index alone.
        QVERIFY(book.SaveAllThema());
        QVERIFY(QFileInfo::exists(dir.filePath(u"1.bkm"_s)));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"2.bkm"_s)));

        // Folder without bookmarks and without file: gone, index written, no error.
        QVERIFY(book.DeleteThema(2));
        // The folder behind the deleted one moves up to second place but keeps its number 3 and
        // its file 3.bkm.
        QCOMPARE(readAll(book.indexPath()),
                 indexRecord(1, 1, "Mit Datei", "1.bkm") + indexRecord(3, 2, "Ge\xE4ndert", "3.bkm"));

        // Deleting writes every other changed folder at once.
        auto extra = std::make_shared<Bookmark>();
        extra->setTitel(u"Neu"_s);
        folders->Item(2)->colBookmark()->Add(extra);
        // The bookmark was added to the collection directly, past the Book, so the folder is
        // marked as changed by hand for the coming save.
        folders->Item(2)->setIsEdit(true);
        // Holds on to the folder and its collection, so that both can still be looked at after the
        // book has let go of them: the collection is emptied and the folder gives it up.
        const auto first = folders->Item(1);
        const auto bookmarks = first->colBookmark();
        QVERIFY(book.DeleteThema(1));
        QCOMPARE(bookmarks->Count(), 0);
        QVERIFY(!first->colBookmark());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"1.bkm"_s)));
        // One record of 722 bytes per bookmark: the one saved before and the one added above.
        QCOMPARE(readAll(dir.filePath(u"3.bkm"_s)).size(), 2 * 722);
        QVERIFY(!book.anyEdit());

        // The last folder: an empty index, and the next load finds no folder.
        QVERIFY(book.DeleteThema(1));
        QVERIFY(QFileInfo::exists(book.indexPath()));
        QCOMPARE(readAll(book.indexPath()).size(), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"3.bkm"_s)));
        Book again(dir.path());
        const LoadResult r = again.LoadAllThema();
        // An empty index is no error: the load succeeds and merely reports that it found no
        // folder.
        QVERIFY(r.result);
        QVERIFY(!r.found);
    }

    void droppedFolderFileGoesAfterIndex()
    {
        // A folder that leaves the collection by any route loses its file, but only
        // once the index no longer names it.
        QTemporaryDir dir;
        Book book(dir.path());
        auto folders = std::make_shared<ThemaCollection>();
        folders->Add(folder(1, u"A"_s, 1));
        folders->Add(folder(2, u"B"_s, 1));
        book.setColThema(folders);
        QVERIFY(book.SaveAllThema());

        // Starts anew from the files, so that this book has learned its folders from the saved
        // index.
        Book loaded(dir.path());
        QVERIFY(loaded.LoadAllThema().found);
        auto fresh = std::make_shared<ThemaCollection>();
        // Folder 1 is dropped just by not being taken over; DeleteThema is never called.
        fresh->Add(loaded.colThema()->Item(2));
        loaded.setColThema(fresh);
        // Exchanging the collection changes memory only; the file stays until a save has written
        // the index without that folder.
        QVERIFY(QFileInfo::exists(dir.filePath(u"1.bkm"_s)));
        QVERIFY(loaded.SaveAllThema());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"1.bkm"_s)));
        QVERIFY(QFileInfo::exists(dir.filePath(u"2.bkm"_s)));
    }
};

QTEST_GUILESS_MAIN(tst_archivemodel)
#include "tst_archivemodel.moc"
