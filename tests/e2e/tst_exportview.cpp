// An exported archive opened through the closing question's Yes, in a browser window
// on the real engine: the page shows the folder and bookmark texts with their umlauts.

#include "app/mdiform1.h"
#include "archive/book.h"
#include "archive/exportcommands.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "support/framefixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using Format = ExportCommands::Format;

// Lets the enum travel through addColumn and QFETCH. It has to stand at global scope, ahead of the
// first use of the type in test data.
Q_DECLARE_METATYPE(ExportCommands::Format)

class tst_exportview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Both formats go through the same checks; the first row also puts an umlaut into the file
    // name, so the path is tested along with the content.
    void exportedPageShowsUmlauts_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("html") << Format::Html << u"Übersicht.html"_s;
        QTest::newRow("netscape") << Format::Netscape << u"Lesezeichen.html"_s;
    }

    void exportedPageShowsUmlauts()
    {
        QFETCH(Format, format);
        QFETCH(QString, fileName);
        FrameFixture<MDIForm1> f;
        AppFixture& fx = f.fx;
        MDIForm1& frame = *f.frame;
        // The frame already exists here, so this affects windows opened later, such as the one for
        // the exported page.
        fx.app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
        fx.app.AppPref->setHomeUrl(QString());

        auto folder = std::make_shared<Thema>();
        folder->setDirName(u"Grüße aus Köln"_s);
        auto bookmarks = std::make_shared<BookmarkCollection>();
        auto b = std::make_shared<Bookmark>();
        // The ampersand has a meaning of its own in HTML; the page must show it as a plain
        // character again.
        b->setTitel(u"Straßenbahn & Fähre"_s);
        b->setUrl(u"http://127.0.0.1/fähre"_s);
        b->setInfo(u"Öffnungszeiten"_s);
        bookmarks->Add(b);
        folder->setColBookmark(bookmarks);
        Book book(fx.app.AppPath);
        auto all = std::make_shared<ThemaCollection>();
        all->Add(folder);
        book.setColThema(all);

        const QString target = QDir(fx.app.AppPath).filePath(fileName);
        // Both answers are queued before the export starts, because it asks for the file name and
        // puts its closing question within the call.
        fx.platform.fileAnswers << target;
        fx.platform.boxAnswers << QMessageBox::Yes;
        QWidget window;
        ExportCommands commands(frame, &window);
        commands.exportArchive(format, book);

        QCOMPARE(frame.colBrowser().size(), 1);
        frmBrowser* w = frame.colBrowser().first().second;
        QVERIFY(w);
        // Not being busy does not by itself show that a page has arrived, so a document is
        // required as well.
        QTRY_VERIFY_WITH_TIMEOUT(w->brwWebBrowser()->HasDocument() && !w->brwWebBrowser()->Busy(), 20000);

        auto* web = static_cast<WebEngineView*>(w->brwWebBrowser());
        QString text;
        bool answered = false;
        // The result comes later through the event loop. The answered flag tells an empty text
        // from one not yet delivered, and innerText gives the text as rendered, after decoding.
        web->page()->runJavaScript(u"document.body.innerText"_s, [&](const QVariant& v) {
            text = v.toString();
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY2(text.contains(u"Grüße aus Köln"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Straßenbahn & Fähre"_s), qPrintable(text));
    }
};

int main(int argc, char* argv[])
{
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_exportview t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_exportview.moc"
