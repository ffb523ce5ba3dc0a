// The six export commands as the archive window runs them, with every dialog answered
// by the test: titles, filters, the written file, the closing question, cancelling,
// and a failure that reaches the user.

#include "archive/archiveexport.h"
#include "archive/book.h"
#include "archive/exportcommands.h"
#include "core/filestore.h"
#include "support/framefixture.h"
#include "support/testframe.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using Format = ExportCommands::Format;

// Makes Format known to QMetaType, through which addColumn and QFETCH carry the format column. It
// has to stay at global scope, outside the unnamed namespace below, because the macro specialises
// a Qt template.
Q_DECLARE_METATYPE(ExportCommands::Format)

namespace {

// One folder with one bookmark. The umlauts in the name let the Netscape test check that the file
// is written as UTF-8, where "ü" becomes the bytes C3 BC.
std::shared_ptr<Thema> news()
{
    auto t = std::make_shared<Thema>();
    t->setDirName(u"Nachrichten für Jörg"_s);
    auto c = std::make_shared<BookmarkCollection>();
    auto b = std::make_shared<Bookmark>();
    b->setTitel(u"A & B"_s);
    b->setUrl(u"http://a.example/"_s);
    c->Add(b);
    t->setColBookmark(c);
    return t;
}

// One frame, archive and ExportCommands per test; a test queues its answers in fx.platform, calls
// run() and then inspects what was recorded. The same commands object serves repeated runs, so a
// file name remembered by one run is visible in the next. Being declared after book and window,
// commands is destroyed before them.
struct Env : FrameFixture<TestFrame>
{
    std::unique_ptr<Book> book;
    // The same Thema is also put into the book, so the archive and folder commands export
    // identical content.
    std::shared_ptr<Thema> folder = news();
    QWidget window;
    std::unique_ptr<ExportCommands> commands;
    Env() : FrameFixture(QSize(900, 700), false)
    {
        book = std::make_unique<Book>(fx.app.AppPath);
        auto all = std::make_shared<ThemaCollection>();
        all->Add(folder);
        book->setColThema(all);
        commands = std::make_unique<ExportCommands>(*frame, &window);
        // Every box is shown while the frame is locked.
        fx.platform.onBox = [this](const ScriptedPlatform::ShownBox&) { lockedAtBox << frame->locked; };
    }
    void run(Format format, bool whole)
    {
        if (whole)
            commands->exportArchive(format, *book);
        else
            commands->exportFolder(format, folder);
    }
    // One entry per box shown, holding the frame's lock state at that moment; the state after
    // run() returns has to be checked separately.
    QList<bool> lockedAtBox;
};

// Gives an empty array when the file can't be opened, so a missing file looks like an empty one; a
// test for absence needs QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_exportcommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and data row, even when a failed QCOMPARE has left the
    // function early, so the fault hook can't leak into the next test.
    void cleanup() { filestore::setFaultHook({}); }

    // Three formats, each for the whole archive and for one folder. HTML and Netscape share a
    // filter, so only the title tells their dialogs apart.
    void commands_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        const QString txt = u"Text-Datei (*.txt)"_s, htm = u"HTML-Datei (*.htm *.html)"_s;
        QTest::newRow("mn_ExpTxt") << Format::Text << true << u"Archiv exportieren in Text Datei..."_s << txt;
        QTest::newRow("mn_ExpHtml") << Format::Html << true << u"Archiv exportieren in HTML Datei..."_s
                                    << htm;
        QTest::newRow("mn_ExpNetscapeHtml")
            << Format::Netscape << true << u"Archiv exportieren in Netscape Bookmark Dateiformat"_s << htm;
        QTest::newRow("mn_expdetText")
            << Format::Text << false << u"Ordner exportieren in Text Datei..."_s << txt;
        QTest::newRow("mn_expdetHtml")
            << Format::Html << false << u"Ordner exportieren in HTML Datei..."_s << htm;
        QTest::newRow("mn_expdetNetscapeHtml")
            << Format::Netscape << false << u"Ordner exportieren in Netscape Bookmark Dateiformat"_s << htm;
    }
    // Dialog, file, question; Yes shows the file in a new browser window.
    void commands()
    {
        QFETCH(Format, format);
        QFETCH(bool, whole);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        Env e;
        const QString path = e.fx.dir.filePath(u"Export ä.htm"_s);
        e.fx.platform.fileAnswers = {path};
        e.fx.platform.boxAnswers = {QMessageBox::Yes};
        e.run(format, whole);

        QCOMPARE(e.fx.platform.fileDialogs.size(), 1);
        const FileDialogRequest& r = e.fx.platform.fileDialogs[0];
        QCOMPARE(r.title, title);
        QCOMPARE(r.filter, filter);
        QCOMPARE(r.filterIndex, 1);
        QCOMPARE(r.directory, e.fx.app.AppPath);
        QVERIFY(r.fileName.isEmpty());
        QVERIFY(!r.confirmOverwrite);

        const QByteArray bytes = readAll(path);
        switch (format) {
        case Format::Text:
            // The expected bytes come from archiveexport itself: this checks that the right
            // exporter was chosen and its output written unaltered, not the format as such.
            QCOMPARE(bytes, whole ? archiveexport::archiveText(e.book->colThema().get())
                                  : archiveexport::folderText(*e.folder));
            break;
        case Format::Html:
            QCOMPARE(bytes, whole ? archiveexport::archiveHtml(e.book->colThema().get())
                                  : archiveexport::folderHtml(*e.folder));
            break;
        case Format::Netscape:
            // The Netscape export carries the time it was made, so only fixed pieces are compared.
            QVERIFY(bytes.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"));
            QVERIFY(bytes.contains("Nachrichten f\xC3\xBCr J\xC3\xB6rg"));
            // A whole archive closes the folder's list and then the outer one; a single folder's
            // file must not end with that pair.
            QCOMPARE(bytes.endsWith("</DL><P>\r\n</DL>\r\n"), whole);
            break;
        }

        QCOMPARE(e.fx.platform.boxes.size(), 1);
        const ScriptedPlatform::ShownBox& box = e.fx.platform.boxes[0];
        QCOMPARE(box.title, u"Meldung"_s);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.text,
                 u"Der Export war erfolgreich, möchten Sie die Datei '"_s + path + u"' anzeigen ?"_s);
        QCOMPARE(e.lockedAtBox, QList<bool>{true});
        QVERIFY(!e.frame->locked);
        QCOMPARE(e.frame->opened, QStringList{path});
        QVERIFY(e.commands->dialogFileName().isEmpty());
    }

    void cancelAndNo()
    {
        Env e;
        const QString path = e.fx.dir.filePath(u"a.txt"_s);
        // The empty string stands for a cancelled dialog. One box answer is enough for both runs,
        // since the cancelled one asks nothing.
        e.fx.platform.fileAnswers = {QString(), path};
        e.fx.platform.boxAnswers = {QMessageBox::No};
        e.run(Format::Text, true); // cancelled: nothing written, nothing asked
        QVERIFY(!QFile::exists(path));
        QVERIFY(e.fx.platform.boxes.isEmpty());
        QVERIFY(!e.frame->locked);
        e.run(Format::Text, true); // No: written but not shown
        QCOMPARE(readAll(path), archiveexport::archiveText(e.book->colThema().get()));
        QCOMPARE(e.fx.platform.boxes.size(), 1);
        QVERIFY(e.frame->opened.isEmpty());
        // A null folder must return before the dialog opens: the count stays at the two dialogs of
        // the runs above.
        e.commands->exportFolder(Format::Html, nullptr);
        QCOMPARE(e.fx.platform.fileDialogs.size(), 2);
    }

    // A file that cannot be written: one message naming it, no question, the old file
    // intact, and the next dialog starts with the same name.
    void failureShowsMessage()
    {
        Env e;
        const QString path = e.fx.dir.filePath(u"alt.html"_s);
        {
            // The inner block closes the file, so "vorher" is on disk before the export starts.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("vorher");
        }
        // Only the flush fails, so the old content must survive even an error that comes late in
        // writing.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Flush; });
        e.fx.platform.fileAnswers = {path, QString()};
        e.run(Format::Netscape, false);
        QCOMPARE(e.fx.platform.boxes.size(), 1);
        QCOMPARE(e.fx.platform.boxes[0].title, u"Meldung"_s);
        QCOMPARE(e.fx.platform.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(e.fx.platform.boxes[0].text.contains(path));
        QCOMPARE(e.lockedAtBox, QList<bool>{true});
        QVERIFY(!e.frame->locked);
        QCOMPARE(readAll(path), QByteArray("vorher"));
        QVERIFY(e.frame->opened.isEmpty());
        // After a failure the name is kept, whereas a successful export leaves it empty.
        QCOMPARE(e.commands->dialogFileName(), path);
        // The second answer cancels this run; only the file name its dialog was offered matters.
        e.run(Format::Netscape, false);
        QCOMPARE(e.fx.platform.fileDialogs[1].fileName, path);
    }
};

// Env creates a QWidget, which needs a QApplication, so the GUI-less main won't do here.
QTEST_MAIN(tst_exportcommands)
#include "tst_exportcommands.moc"
