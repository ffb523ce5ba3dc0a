// Editing the archive in the model: adding folders and bookmarks at 1-based positions,
// changing and removing bookmarks, the numbers they get, the change flags they set,
// what they refuse, and the lookups by number.

#include "archive/book.h"
#include "archivetestutil.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Folders numbered 1, 2, 3 … named by `names`, the first holding `bookmarks` bookmarks
// (archivetest::folder), and every change flag cleared, as after a load.
std::shared_ptr<ThemaCollection> folders(const QStringList& names, int bookmarks = 0)
{
    auto col = std::make_shared<ThemaCollection>();
    for (int i = 0; i < names.size(); ++i) {
        // With 0 bookmarks the builder gets -1, so the first folder has no collection at all,
        // which is not the same as an empty one. The rows that say "no collection" depend on this.
        auto t = archivetest::folder(i + 1, names[i], i == 0 && bookmarks > 0 ? bookmarks : -1);
        // AddBookmark takes its numbers from this counter, so it has to match the highest number
        // in the folder: with 3 bookmarks the next one gets 4. A counter that is too low leads to
        // the refusal tested as "number taken".
        t->setItCounter(qint16(i == 0 ? bookmarks : 0));
        // Cleared after the setters above, so that a flag found set later comes from the call
        // under test.
        t->setIsEdit(false);
        col->Add(t);
    }
    return col;
}

// "Nr text" of each item of a collection, in order.
template <typename Item, typename Text> QString walk(const Collection<Item>* col, Text text)
{
    // A null collection and an empty one both give an empty string; a test that has to tell them
    // apart must look at the pointer itself.
    QStringList out;
    if (col) {
        for (const auto& item : *col)
            out << QString::number(item->Nr()) + u' ' + text(*item);
    }
    return out.join(u", "_s);
}

// The folders in their order in the collection, not sorted by number: a new folder put in front of
// A and B reads "3 Neu, 1 A, 2 B".
QString dirNames(const Book& book)
{
    return walk(book.colThema().get(), [](const Thema& t) { return t.DirName(); });
}

QString bookmarkWalk(const Thema& t)
{
    return walk(t.colBookmark().get(), [](const Bookmark& b) { return b.Titel(); });
}

// Lets a test prove that just the expected folder was marked, and no neighbour with it; a book
// without folders gives 0.
int editedFolders(const Book& book)
{
    int n = 0;
    if (const auto col = book.colThema()) {
        for (const auto& t : *col)
            n += t->IsEdit() ? 1 : 0;
    }
    return n;
}

} // namespace

// The class has no fields: what a test needs is built inside it, with a fresh temporary directory
// wherever a Book or a folder file is involved, so the tests do not depend on their order. A slot
// with a partner ending in _data runs once for each row of that partner.
class tst_archiveediting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sends QStandardPaths to its test locations, so that nothing looked up through it touches the
    // user's own settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void positionsByNumber_data()
    {
        // The same numbers fill a folder collection and a bookmark collection, so each row holds
        // for both lookups. Positions count from 1, which leaves 0 free to mean "not found".
        QTest::addColumn<QList<int>>("numbers"); // empty list with "none": no collection
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("nr");
        QTest::addColumn<int>("position");
        QTest::newRow("no collection") << QList<int>() << true << 1 << 0;
        QTest::newRow("empty collection") << QList<int>() << false << 1 << 0;
        QTest::newRow("first") << QList<int>{4, 7, 9} << false << 4 << 1;
        QTest::newRow("last") << QList<int>{4, 7, 9} << false << 9 << 3;
        QTest::newRow("not there") << QList<int>{4, 7, 9} << false << 5 << 0;
        // Numbers need not be unique; the search runs from the front, so 3 in {3, 8, 3} is found
        // at position 1 and not at 3.
        QTest::newRow("twice: the first") << QList<int>{3, 8, 3} << false << 3 << 1;
        QTest::newRow("zero is a number") << QList<int>{2, 0} << false << 0 << 2;
    }
    void positionsByNumber()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(bool, none);
        QFETCH(int, nr);
        QFETCH(int, position);
        ThemaCollection dirs;
        BookmarkCollection marks;
        for (int n : numbers) {
            auto t = std::make_shared<Thema>();
            // Unlike the bookmark's setter, this one is checked for success; the last row relies
            // on it accepting 0.
            QVERIFY(t->setNr(n));
            dirs.Add(t);
            auto b = std::make_shared<Bookmark>();
            b->setNr(qint16(n));
            marks.Add(b);
        }
        // With "none" the filled or empty collections are left aside and a null pointer is passed,
        // which must give 0 as well.
        QCOMPARE(GetDirIdx(none ? nullptr : &dirs, nr), qint32(position));
        QCOMPARE(GetBookmarkIdx(none ? nullptr : &marks, qint16(nr)), qint16(position));
    }

    void addFolder_data()
    {
        QTest::addColumn<QStringList>("names"); // the folders there are
        // The 1-based position of the folder to insert behind, with 0 for the very front. The new
        // folder lands at after + 1, so 2 gives position 3.
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("expected"); // "" and position 0: refused
        QTest::addColumn<int>("position");
        QTest::newRow("first of none") << QStringList() << 0 << u"1 Neu"_s << 1;
        QTest::newRow("first of three")
            << QStringList{u"A"_s, u"B"_s, u"C"_s} << 0 << u"4 Neu, 1 A, 2 B, 3 C"_s << 1;
        QTest::newRow("after the second")
            << QStringList{u"A"_s, u"B"_s, u"C"_s} << 2 << u"1 A, 2 B, 4 Neu, 3 C"_s << 3;
        // The number of folders is the last position allowed: with two folders, 2 appends, while
        // with one folder the same 2 is refused in the next row.
        QTest::newRow("after the last") << QStringList{u"A"_s, u"B"_s} << 2 << u"1 A, 2 B, 3 Neu"_s << 3;
        QTest::newRow("after a position past the end") << QStringList{u"A"_s} << 2 << u"1 A"_s << 0;
        QTest::newRow("negative position") << QStringList{u"A"_s} << -1 << u"1 A"_s << 0;
        QTest::newRow("after a folder of none") << QStringList() << 1 << QString() << 0;
    }
    void addFolder()
    {
        QFETCH(QStringList, names);
        QFETCH(int, after);
        QFETCH(QString, expected);
        QFETCH(int, position);
        QTemporaryDir dir;
        Book book(dir.path());
        // Without names the book keeps having no collection, so "first of none" also covers
        // AddThema creating one.
        if (!names.isEmpty()) {
            book.setColThema(folders(names));
            // The builder uses the keys 1 to n, so n is the highest key in use and the new folder
            // is expected to get n + 1.
            book.setSequenzMax(int(names.size()));
        }
        const qint32 keyBefore = book.SequenzMax();
        const EditResult r = book.AddThema(u"Neu"_s, after);
        QCOMPARE(r.position, position);
        // A position out of range is refused silently: position 0 and no message. Messages belong
        // to the states in addFolderRefusals.
        QVERIFY(r.error.isEmpty());
        QCOMPARE(dirNames(book), expected);
        // A refused call must not use up a key either, or the keys would drift apart from the
        // folders created.
        if (!r) {
            QVERIFY(!book.IsEdit() && !book.anyEdit());
            QCOMPARE(book.SequenzMax(), keyBefore);
            return;
        }
        // Key, number and file name from GetNewKey; the archive and the folder changed.
        const auto t = book.colThema()->Item(position);
        QCOMPARE(t->Nr(), r.nr);
        QCOMPARE(t->Sequenz(), keyBefore + 1);
        QCOMPARE(t->FileName(), QString::number(keyBefore + 1) + u".bkm"_s);
        QCOMPARE(t->DirName(), u"Neu"_s);
        // A new folder starts without a collection; adding its first bookmark creates one, as the
        // addBookmark rows with 0 bookmarks show.
        QVERIFY(!t->colBookmark());
        QVERIFY(book.IsEdit());
        QVERIFY(t->IsEdit());
        // The folders behind the new one move by a position but are not marked as changed
        // themselves.
        QCOMPARE(editedFolders(book), 1);
    }

    void folderKeysPastSixteenBits()
    {
        // The key keeps counting; the number is one no folder has.
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s, u"B"_s}));
        // 32767 is the largest signed 16-bit value, so the next key, 32768, needs the wider type.
        // The file name follows the key, while the number is 3, free beside 1 and 2.
        book.setSequenzMax(32767);
        const EditResult r = book.AddThema(u"Neu"_s, 1);
        QVERIFY(r);
        QCOMPARE(r.position, 2);
        QCOMPARE(r.nr, 3);
        const auto t = book.colThema()->Item(2);
        QCOMPARE(t->Sequenz(), 32768);
        QCOMPARE(t->FileName(), u"32768.bkm"_s);
    }

    void addFolderRefusals_data()
    {
        QTest::addColumn<QString>("state");
        // Only a fragment is compared, enough to tell the three reasons apart without fixing the
        // whole wording.
        QTest::addColumn<QString>("says"); // a part of the message
        QTest::newRow("unread archive") << u"unread"_s << u"Laden"_s;
        QTest::newRow("every number taken") << u"full"_s << u"zu viele Ordner"_s;
        QTest::newRow("no key left") << u"keys"_s << u"Ordnerschlüssel"_s;
    }
    void addFolderRefusals()
    {
        QFETCH(QString, state);
        QFETCH(QString, says);
        QTemporaryDir dir;
        Book book(dir.path());
        int count = 0;
        if (state == u"unread") {
            book.setColThema(folders({u"A"_s}));
            // After this the book has no folders left to count, which is why count stays 0
            // although one folder was set.
            book.forgetLoaded();
        } else if (state == u"full") {
            // Takes every number from 1 to 32767, the range a folder number can come from.
            auto all = std::make_shared<ThemaCollection>();
            for (int i = 1; i <= 32767; ++i) {
                auto t = std::make_shared<Thema>();
                t->setNr(i);
                all->Add(t);
            }
            book.setColThema(all);
            // Above the folder numbers but far below the 32-bit limit, so the refusal can only
            // come from the numbers and not from the keys.
            book.setSequenzMax(40000);
            count = 32767;
        } else {
            book.setColThema(folders({u"A"_s}));
            // The next key would overflow the 32-bit integer. One folder leaves plenty of numbers
            // free, so here the key alone is the reason.
            book.setSequenzMax(std::numeric_limits<qint32>::max());
            count = 1;
        }
        const qint32 keyBefore = book.SequenzMax();
        // Position 0 is valid in each of these states, so a wrong position cannot be what causes
        // the refusal.
        const EditResult r = book.AddThema(u"Neu"_s, 0);
        QVERIFY(!r);
        QVERIFY2(r.error.contains(says), qPrintable(r.error));
        QCOMPARE(book.colThema() ? book.colThema()->Count() : 0, count);
        QCOMPARE(book.SequenzMax(), keyBefore);
        QVERIFY(!book.IsEdit());
    }

    void addBookmark_data()
    {
        QTest::addColumn<int>("bookmarks"); // in the first folder; 0: no collection
        // As with folders, the position to insert behind: 0 puts the bookmark first, the number of
        // bookmarks puts it last, and anything beyond is refused.
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("expected"); // the first folder's walk
        QTest::addColumn<int>("position");     // 0: refused
        QTest::newRow("first into a folder without bookmarks") << 0 << 0 << u"1 Neu"_s << 1;
        QTest::newRow("first of three") << 3 << 0 << u"4 Neu, 1 T1, 2 T2, 3 T3"_s << 1;
        QTest::newRow("after the second") << 3 << 2 << u"1 T1, 2 T2, 4 Neu, 3 T3"_s << 3;
        QTest::newRow("after the last") << 3 << 3 << u"1 T1, 2 T2, 3 T3, 4 Neu"_s << 4;
        QTest::newRow("past the end") << 3 << 4 << u"1 T1, 2 T2, 3 T3"_s << 0;
        QTest::newRow("after a bookmark of none") << 0 << 1 << QString() << 0;
        QTest::newRow("negative") << 3 << -1 << u"1 T1, 2 T2, 3 T3"_s << 0;
    }
    void addBookmark()
    {
        QFETCH(int, bookmarks);
        QFETCH(int, after);
        QFETCH(QString, expected);
        QFETCH(int, position);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s, u"B"_s}, bookmarks));
        // The first argument is the folder's position, the second the bookmark's. The line break
        // in the description has to come back unchanged.
        const EditResult r = book.AddBookmark(1, after, u"Neu"_s, u"http://n/"_s, u"a\r\nb"_s);
        QCOMPARE(r.position, position);
        QVERIFY(r.error.isEmpty());
        const auto t = book.colThema()->Item(1);
        QCOMPARE(bookmarkWalk(*t), expected);
        // Success sets the flag of the archive and of the folder, a refusal sets neither, so the
        // result itself serves as the expected value.
        QCOMPARE(book.IsEdit(), bool(r));
        QCOMPARE(t->IsEdit(), bool(r));
        QVERIFY(!book.colThema()->Item(2)->IsEdit());
        if (r) {
            const auto b = t->colBookmark()->Item(position);
            QCOMPARE(b->Nr(), qint16(r.nr));
            // The number depends on the counter and not on the position: with 3 bookmarks it is 4,
            // even when the new one is placed first.
            QCOMPARE(r.nr, bookmarks + 1);
            QCOMPARE(b->Url(), u"http://n/"_s);
            QCOMPARE(b->Info(), u"a\r\nb"_s);
        }
    }

    void addBookmarkToNoFolder()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QVERIFY(!book.AddBookmark(1, 0, u"N"_s, u"u"_s, QString())); // no folders at all
        book.setColThema(folders({u"A"_s}));
        // With a single folder these are the position before the first, the one past the end and a
        // negative one; each is refused without a message.
        for (int folder : {0, 2, -1}) {
            const EditResult r = book.AddBookmark(folder, 0, u"N"_s, u"u"_s, QString());
            QVERIFY(!r);
            QVERIFY(r.error.isEmpty());
        }
        QVERIFY(!book.anyEdit());
    }

    void bookmarkNumbersAreNotReused()
    {
        // Deleting bookmark 5 of 5 and adding gives 6, while the archive stays loaded.
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s}, 5));
        // RemoveBookmark goes by number, AddBookmark by position: 5 names the bookmark numbered 5,
        // while the 4 below means behind the fourth one left. Removing does not lower the counter,
        // hence 6.
        QVERIFY(book.RemoveBookmark(1, 5));
        const EditResult r = book.AddBookmark(1, 4, u"Neu"_s, u"u"_s, QString());
        QCOMPARE(r.nr, 6);
        QCOMPARE(bookmarkWalk(*book.colThema()->Item(1)), u"1 T1, 2 T2, 3 T3, 4 T4, 6 Neu"_s);
    }

    void addBookmarkRefusals_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("says"); // a part of the message; empty: silent
        QTest::newRow("unread folder") << u"unread"_s << u"\u201EA\u201C konnte nicht geladen werden"_s;
        // Saving loads again and renumbers 1, 2, 3 …: what helps is saving.
        QTest::newRow("counter ran out") << u"counter"_s << u"speichern"_s;
        // As many bookmarks as there are numbers: only deleting helps.
        QTest::newRow("folder full") << u"full"_s << u"Löschen Sie Bookmarks"_s;
        QTest::newRow("number taken") << u"taken"_s << QString();
    }
    void addBookmarkRefusals()
    {
        QFETCH(QString, state);
        QFETCH(QString, says);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s}, 3));
        const auto t = book.colThema()->Item(1);
        if (state == u"unread") {
            // A folder file that cannot be read: a folder where the file should be.
            QVERIFY(QDir(dir.path()).mkdir(u"1.bkm"_s));
            // The failed load is what marks the folder as unread; a mere missing collection would
            // not bring about this refusal.
            QVERIFY(!t->LoadBookmarks(dir.path()));
            QVERIFY(t->isUnread());
        } else if (state == u"counter") {
            // The folder holds only 3 bookmarks, so numbers are free, but the counter stands at
            // the 16-bit limit and cannot go further.
            t->setItCounter(32767);
        } else if (state == u"full") {
            // Here counter and contents are both at the limit, so renumbering would free nothing;
            // this is what separates it from the state above.
            auto all = std::make_shared<BookmarkCollection>();
            for (int i = 1; i <= 32767; ++i) {
                auto b = std::make_shared<Bookmark>();
                b->setNr(qint16(i));
                all->Add(b);
            }
            t->setColBookmark(all);
            t->setItCounter(32767);
        } else {
            // The next number would be 2, which T2 already has.
            t->setItCounter(1); // below the numbers the folder holds
        }
        // Counted only after the state is set up, since "full" replaces the collection: 32767
        // there, 3 for "taken".
        const int count = t->colBookmark()->Count();
        const EditResult r = book.AddBookmark(1, 0, u"N"_s, u"u"_s, QString());
        QVERIFY(!r);
        if (says.isEmpty())
            QVERIFY(r.error.isEmpty());
        else
            QVERIFY2(r.error.contains(says), qPrintable(r.error));
        QCOMPARE(t->colBookmark()->Count(), count);
        QVERIFY(!book.IsEdit() && !t->IsEdit());
        if (state == u"taken") {
            // The number it passed over stays used: the next one is free.
            QVERIFY(!book.AddBookmark(1, 0, u"N"_s, u"u"_s, QString())); // 3, taken too
            // The counter moves on even when a call is refused: it tried 2, then 3, and now gives
            // 4, the first number not taken.
            const EditResult next = book.AddBookmark(1, 0, u"N"_s, u"u"_s, QString());
            QCOMPARE(next.nr, 4);
        }
    }

    void updateBookmark()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s, u"B"_s}, 2));
        // This is the object in the collection and not a copy, so the changes made through
        // UpdateBookmark show up in b.
        const auto b = book.colThema()->Item(1)->colBookmark()->Item(2);
        book.UpdateBookmark(1, *b, u"Neu"_s, u"http://neu/"_s, u"x\r\ny"_s);
        QCOMPARE(b->Nr(), qint16(2));
        QCOMPARE(b->Titel(), u"Neu"_s);
        QCOMPARE(b->Url(), u"http://neu/"_s);
        QCOMPARE(b->Info(), u"x\r\ny"_s);
        QVERIFY(book.IsEdit());
        QVERIFY(book.colThema()->Item(1)->IsEdit());
        QVERIFY(!book.colThema()->Item(2)->IsEdit());

        // Without a folder at the position the texts and the archive's flag still change.
        book.setIsEdit(false);
        // Both flags are cleared so that the second update starts from an unchanged archive.
        book.colThema()->Item(1)->setIsEdit(false);
        // The bookmark is passed as an object, so its texts can be set without a folder; the
        // position only decides which folder is marked.
        book.UpdateBookmark(0, *b, u"Ohne"_s, b->Url(), b->Info());
        QCOMPARE(b->Titel(), u"Ohne"_s);
        QVERIFY(book.IsEdit());
        QCOMPARE(editedFolders(book), 0);
    }

    // A new address the folder file would cut or change is refused whole: the bookmark
    // keeps all its texts, nothing is marked changed, and the reason comes back.
    void updateBookmarkRefusesWhatCannotBeStored_data()
    {
        QTest::addColumn<QString>("url");
        // The address as it must be kept, which may differ from the one given because characters
        // can be percent-encoded.
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("reason");
        // 21 characters up to the question mark plus 252 make 273. The limit of 200 is the width
        // of the address field in a folder record.
        const QString moved = u"http://neu.test/pfad?"_s + QString(252, u'q'); // 273 characters
        QTest::newRow("273 characters") << moved << QString()
                                        << u"Die Adresse wurde nicht übernommen: zu lang für das Archiv (273 "
                                           u"Zeichen, höchstens 200)."_s;
        QTest::newRow("201 characters")
            << u"http://a.test/"_s + QString(187, u'l') << QString() << u"(201 Zeichen, höchstens 200)"_s;
        // Each emoji is four UTF-8 bytes and becomes 12 characters once encoded: 14 + 20 * 12 =
        // 254. The length is therefore checked after encoding.
        QTest::newRow("short, too long once encoded")
            << u"http://a.test/"_s + QString(u"\U0001F600"_s).repeated(20) << QString()
            << u"(254 Zeichen, höchstens 200)"_s;
        // Text that is no address is not percent-encoded, and the arrow does not exist in
        // Windows-1252, so it cannot be stored.
        QTest::newRow("no address") << u"nur \u2192 Text"_s << QString()
                                    << u"enthält Zeichen, die das Archiv nicht speichern kann (\u2192)"_s;
        QTest::newRow("200 characters") << u"http://a.test/"_s + QString(186, u'l')
                                        << u"http://a.test/"_s + QString(186, u'l') << QString();
        QTest::newRow("fits once encoded")
            << u"http://a.test/\u041C"_s << u"http://a.test/%D0%9C"_s << QString();
    }
    void updateBookmarkRefusesWhatCannotBeStored()
    {
        QFETCH(QString, url);
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s}, 1));
        const auto b = book.colThema()->Item(1)->colBookmark()->Item(1);
        const QString oldUrl = b->Url();
        const QString oldTitel = b->Titel();
        // Returns the reason for a refusal, or an empty string when the bookmark was changed.
        const QString refused = book.UpdateBookmark(1, *b, u"Neu"_s, url, u"Info"_s);
        if (stored.isEmpty()) {
            QVERIFY2(refused.contains(reason), qPrintable(refused));
            QCOMPARE(b->Url(), oldUrl);
            // The new title alone could have been stored; that the old one remains shows that
            // nothing is applied in part.
            QCOMPARE(b->Titel(), oldTitel);
            QVERIFY(!book.IsEdit());
            QCOMPARE(editedFolders(book), 0);
        } else {
            QCOMPARE(refused, QString());
            QCOMPARE(b->Url(), stored);
            QCOMPARE(b->Titel(), u"Neu"_s);
            QVERIFY(book.IsEdit());
        }
    }

    void removeBookmark_data()
    {
        QTest::addColumn<QList<int>>("numbers"); // the folder's bookmarks
        QTest::addColumn<int>("nr");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the middle one") << QList<int>{1, 2, 3} << 2 << u"1 T1, 3 T3"_s;
        // Duplicate numbers are possible, and one call removes one bookmark: from 4, 7, 4 the
        // front 4 goes and the last stays.
        QTest::newRow("only the first of two") << QList<int>{4, 7, 4} << 4 << u"7 T7, 4 T4"_s;
        QTest::newRow("none with that number") << QList<int>{1, 2} << 9 << u"1 T1, 2 T2"_s;
        QTest::newRow("no bookmarks") << QList<int>() << 1 << QString();
    }
    void removeBookmark()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, nr);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(folders({u"A"_s, u"B"_s}));
        const auto t = book.colThema()->Item(2);
        // An empty list leaves the folder without a collection, and removing from it still has to
        // succeed.
        if (!numbers.isEmpty()) {
            auto col = std::make_shared<BookmarkCollection>();
            for (int n : numbers) {
                auto b = std::make_shared<Bookmark>();
                b->setNr(qint16(n));
                b->setTitel(u"T%1"_s.arg(n));
                col->Add(b);
            }
            t->setColBookmark(col);
        }
        // The result tells whether the folder exists, not whether a bookmark was removed: number 9
        // among 1 and 2 also gives true.
        QVERIFY(book.RemoveBookmark(2, qint16(nr)));
        QCOMPARE(bookmarkWalk(*t), expected);
        // Marked changed whether or not a bookmark had the number.
        QVERIFY(book.IsEdit() && t->IsEdit());
        QVERIFY(!book.colThema()->Item(1)->IsEdit());
    }

    void removeBookmarkFromNoFolder()
    {
        QTemporaryDir dir;
        Book book(dir.path());
        QVERIFY(!book.RemoveBookmark(1, 1));
        book.setColThema(folders({u"A"_s}, 2));
        // One folder is there, so 2 lies past the end and 0 before the first. The count below
        // shows that its two bookmarks stay untouched.
        QVERIFY(!book.RemoveBookmark(2, 1));
        QVERIFY(!book.RemoveBookmark(0, 1));
        QCOMPARE(book.colThema()->Item(1)->colBookmark()->Count(), 2);
        QVERIFY(!book.anyEdit());
    }

    void holdsBookmarks()
    {
        QTemporaryDir dir;
        Thema t;
        t.setFileName(u"1.bkm"_s);
        QVERIFY(!t.holdsBookmarks()); // no collection
        t.setColBookmark(std::make_shared<BookmarkCollection>());
        QVERIFY(!t.holdsBookmarks()); // an empty one
        // colBookmark hands out the folder's own collection, so adding through it changes the
        // folder. A bookmark without any texts counts too.
        t.colBookmark()->Add(std::make_shared<Bookmark>());
        QVERIFY(t.holdsBookmarks());
        // A folder whose file could not be read may hold any number of them.
        Thema unread;
        unread.setFileName(u"1.bkm"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"1.bkm"_s));
        // The directory named like the file makes the load fail; from then on the folder reports
        // bookmarks, so a caller does not take it for empty.
        QVERIFY(!unread.LoadBookmarks(dir.path()));
        QVERIFY(unread.holdsBookmarks());
    }

    void changesAreReported()
    {
        // Every change of folders and bookmarks made through the Book tells its
        // listener; a refusal does not.
        QTemporaryDir dir;
        Book book(dir.path());
        int told = 0;
        book.setChangeListener([&] { ++told; });
        book.setColThema(folders({u"A"_s}, 2));
        QCOMPARE(told, 1);
        QVERIFY(book.AddThema(u"B"_s, 1));
        QCOMPARE(told, 2);
        // Position 5 is past the two folders. The count is not compared at once: had this refusal
        // told the listener, the next comparison would find 4 in place of 3.
        QVERIFY(!book.AddThema(u"C"_s, 5));
        QVERIFY(book.AddBookmark(1, 0, u"N"_s, u"u"_s, QString()));
        QCOMPARE(told, 3);
        QVERIFY(!book.AddBookmark(9, 0, u"N"_s, u"u"_s, QString()));
        book.UpdateBookmark(1, *book.colThema()->Item(1)->colBookmark()->Item(1), u"X"_s, u"v"_s, QString());
        QCOMPARE(told, 4);
        QVERIFY(book.RemoveBookmark(1, 1));
        QCOMPARE(told, 5);
        QVERIFY(!book.RemoveBookmark(9, 1));
        QVERIFY(book.DeleteThema(2));
        QCOMPARE(told, 6);
        // Loading the archive counts as one change for the listener, and so does forgetting it.
        QVERIFY(book.LoadAllThema().found);
        QCOMPARE(told, 7);
        book.forgetLoaded();
        QCOMPARE(told, 8);
        book.setChangeListener({});
        // With a listener set, this call would count, as the first setColThema did; the count
        // staying at 8 shows that an empty function is accepted and not called.
        book.setColThema(nullptr); // no listener: nothing to tell
        QCOMPARE(told, 8);
    }
};

// Runs the tests with a QCoreApplication and so needs no display; a test that uses widgets cannot
// be added here.
QTEST_GUILESS_MAIN(tst_archiveediting)
#include "tst_archiveediting.moc"
