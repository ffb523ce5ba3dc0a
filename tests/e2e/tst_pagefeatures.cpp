// The everyday browsing features with the real engine against a server on 127.0.0.1:
// downloads, logins, certificate errors, find, zoom, print and page dialogs.

#include "app/mdiform1.h"
#include "browser/downloadmanager.h"
#include "browser/findbar.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "browser/webengineview.h"
#include "support/framefixture.h"
#include "support/keyboardwalk.h"
#include "support/localserver.h"
#include "support/menuitems.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the real web engine inside the application's frame and feeds it from a small HTTP server
// that each feature test sets up for itself. A test queues the answers for the dialogs it expects,
// starts the server, opens a window through Session and then polls until the engine, which works
// asynchronously, has reached the expected state. What the user would have been asked or told is
// read back from the scripted platform, and what the page did from JavaScript or the page object.
// This limit, in milliseconds, bounds the slow waits, so a hang ends as a failed check.
constexpr int kWait = 20000;

// Gives a test its own frame with real engine views in it. Declare it before anything that uses
// its windows, since its destructor ends the downloads and closes the frame.
struct Session : FrameFixture<MDIForm1>
{
    Session()
    {
        // The factory has to be in place before open() is called, because engine() later casts
        // whatever view the window got to WebEngineView without checking.
        fx.app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    }
    ~Session()
    {
        // Nothing may be left to ask about.
        frame->downloads().cancelAll();
        frame->close();
    }
    frmBrowser* open(const QString& url)
    {
        // A fixed size keeps layout and click positions the same from run to run.
        frmBrowser* w = FrameFixture::open(url);
        w->resize(800, 600);
        return w;
    }
    static WebEngineView* engine(frmBrowser* w) { return static_cast<WebEngineView*>(w->brwWebBrowser()); }
    static bool loaded(frmBrowser* w)
    {
        // Both halves are needed: a view that has not begun to load is not busy either, so "not
        // busy" alone could hold too early.
        return w->brwWebBrowser()->HasDocument() && !w->brwWebBrowser()->Busy();
    }
    // Makes the engine's asynchronous script call look synchronous. The callback stores the result
    // and sets a flag, while the loop keeps events running so that the answer can arrive at all.
    // If none comes within kWait the result is an invalid QVariant, which reads as an empty
    // string, 0 or false.
    static QVariant js(frmBrowser* w, const QString& script)
    {
        QVariant out;
        bool done = false;
        engine(w)->page()->runJavaScript(script, [&](const QVariant& v) {
            out = v;
            done = true;
        });
        QDeadlineTimer deadline(kWait);
        while (!done && !deadline.hasExpired())
            QTest::qWait(20);
        return out;
    }
    static QString bodyText(frmBrowser* w)
    {
        // The body may not exist yet while a page is loading; the test for it yields an empty text
        // instead of a script error, so callers can poll this.
        return js(w, u"document.body ? document.body.innerText : ''"_s).toString();
    }
};

// Builds a page response. Status and reason are parameters so that the same helper can also serve
// the 401 refusals of the login tests.
LocalServer::Response html(const QByteArray& body, int status = 200, const QByteArray& reason = "OK")
{
    LocalServer::Response r;
    r.status = status;
    r.reason = reason;
    r.body = body;
    return r;
}

} // namespace

// Holds no members, so the tests share no state through the class and each builds its own Session
// and server. Qt Test runs initTestCase() first and calls a function ending in _data to supply the
// rows for the test of the same name.
class tst_pagefeatures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Sends the standard paths to test locations, so that the user's own settings and files are
    // not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void downloadSavesBytesWhereTheDialogSaid()
    {
        Session s;
        LocalServer server;
        QByteArray payload;
        // 300000 bytes of the repeating alphabet: byte 25 is 'z' and byte 26 is 'a' again. A lost
        // or shifted piece shows up in the comparison with the saved file.
        for (int i = 0; i < 300000; ++i)
            payload += char('a' + i % 26);
        server.handler = [&](const LocalServer::Request&) {
            LocalServer::Response r;
            // The server suggests a name with directory parts. The dialog must be offered only
            // "bericht.txt", which is checked below.
            r.headers = {{"Content-Type", "application/octet-stream"},
                         {"Content-Disposition", "attachment; filename=\"../../bericht.txt\""}};
            r.body = payload;
            return r;
        };
        QVERIFY(server.start());
        QTemporaryDir target;
        const QString path = target.filePath(u"gespeichert.txt"_s);
        // Queued before the page is opened, because the file dialog comes up in the course of the
        // load.
        s.fx.platform.fileAnswers << path;

        frmBrowser* w = s.open(server.url(u"/datei"_s));
        // The closing message is the sign that the download has ended, so the file is read only
        // after it has appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!s.fx.platform.boxes.isEmpty(), kWait);
        QCOMPARE(s.fx.platform.fileDialogs.size(), 1);
        QCOMPARE(s.fx.platform.fileDialogs[0].fileName, u"bericht.txt"_s);
        QCOMPARE(s.fx.platform.boxes[0].title, u"Meldung"_s);
        QVERIFY2(s.fx.platform.boxes[0].text.contains(u"abgeschlossen"_s),
                 qPrintable(s.fx.platform.boxes[0].text));
        QVERIFY(s.fx.platform.boxes[0].text.contains(QDir::toNativeSeparators(path)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), payload);
        QCOMPARE(s.frame->downloads().runningCount(), 0);
        Q_UNUSED(w);
    }

    void basicAuthentication_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("logged in") << true << u"Willkommen im Bereich"_s;
        QTest::newRow("cancelled") << false << u"Zugang verweigert"_s;
    }
    void basicAuthentication()
    {
        QFETCH(bool, answer);
        QFETCH(QString, shown);
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request& r) {
            // Basic authentication sends "user:password" in Base64. The space in the password
            // shows that it reaches the server unaltered.
            if (r.headers.value("authorization") == "Basic " + QByteArray("anna:geheim 1").toBase64())
                return html("<title>Intern</title><p>Willkommen im Bereich</p>");
            LocalServer::Response no =
                html("<title>Nein</title><p>Zugang verweigert</p>", 401, "Unauthorized");
            no.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Mitglieder\""));
            return no;
        };
        QVERIFY(server.start());
        // The cancelled row queues no credentials and then expects the body of the 401 response to
        // be displayed.
        if (answer)
            s.fx.platform.credentialAnswers << ScriptedPlatform::Credentials{u"anna"_s, u"geheim 1"_s};
        bool lockedDuringDialog = false;
        // Samples AcceptHandoff at the moment of the question, since the lock is only of interest
        // while the dialog is up. The flag starts as false, so the test also fails if the hook is
        // never called.
        s.fx.platform.onBox = [&](const ScriptedPlatform::ShownBox&) {
            lockedDuringDialog = !s.fx.app.AcceptHandoff;
        };

        frmBrowser* w = s.open(server.url(u"/intern"_s));
        QTRY_VERIFY_WITH_TIMEOUT(s.fx.platform.credentialRequests.size() == 1, kWait);
        QCOMPARE(s.fx.platform.credentialRequests[0].host, u"127.0.0.1"_s);
        QCOMPARE(s.fx.platform.credentialRequests[0].realm, u"Mitglieder"_s);
        QVERIFY(lockedDuringDialog);
        QTRY_VERIFY_WITH_TIMEOUT(Session::bodyText(w).contains(shown), kWait);
        // Checked again once the page is displayed: neither a successful login nor a cancelled one
        // may lead to a second question.
        QCOMPARE(s.fx.platform.credentialRequests.size(), 1);
    }

    void selfSignedCertificateIsReportedAndNotLoaded()
    {
        if (!LocalServer::canMakeCertificates())
            QSKIP("openssl is not installed");
        Session s;
        LocalServer server;
        QVERIFY(server.serveSelfSigned());
        server.handler = [](const LocalServer::Request&) { return html("<p>Vertrauliches Angebot</p>"); };
        QVERIFY(server.start());

        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!s.fx.platform.boxes.isEmpty(), kWait);
        const ScriptedPlatform::ShownBox box = s.fx.platform.boxes[0];
        QCOMPARE(box.title, u"Meldung"_s);
        QVERIFY2(box.text.contains(u"„127.0.0.1“"_s) && box.text.contains(u"nicht sicher"_s),
                 qPrintable(box.text));
        QVERIFY(box.text.contains(u"Zertifikat"_s));
        // If the message offers to go on regardless, Enter pressed without reading must mean No.
        if (box.buttons & QMessageBox::Yes)
            QCOMPARE(box.defaultButton, QMessageBox::No);
        // The load has to be over before the text is examined, otherwise the missing content would
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!w->brwWebBrowser()->Busy(), kWait);
        QVERIFY(!Session::bodyText(w).contains(u"Vertrauliches"_s));
        QVERIFY(server.requests.isEmpty()); // no request got through the handshake
    }

    void findHighlightsAndStepsThroughMatches()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) {
            return html("<title>Obst</title><p>Apfel und Birne</p><p>noch ein Apfel</p>");
        };
        QVERIFY(server.start());
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(Session::loaded(w), kWait);
        const QRect before = w->brwWebBrowser()->geometry();

        // Ctrl+F where the user is: in the page.
        s.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.frame.get()));
        // The engine may pass the focus on to an inner widget, so the shortcut is sent to
        // whichever widget really holds it.
        w->brwWebBrowser()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->findBarVisible());
        // The bar takes its room from the top of the page: the upper edge moves down while the
        // lower edge stays where it was.
        QVERIFY(w->brwWebBrowser()->y() > before.y());
        QCOMPARE(w->brwWebBrowser()->geometry().bottom(), before.bottom());
        // Lower case on purpose: "apfel" must find both "Apfel" in the page. Enter then steps
        // forward from 1 to 2, and Shift+Enter steps back to 1.
        QTest::keyClicks(w->findBar()->txtSuchen(), u"apfel"_s);
        QTRY_COMPARE_WITH_TIMEOUT(w->findBar()->resultText(), u"1 von 2"_s, kWait);
        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->findBar()->resultText(), u"2 von 2"_s, kWait);
        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(w->findBar()->resultText(), u"1 von 2"_s, kWait);

        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Escape);
        QVERIFY(!w->findBarVisible());
        // Ending the search leaves the active match selected.
        QTRY_COMPARE_WITH_TIMEOUT(Session::engine(w)->page()->selectedText(), u"Apfel"_s, kWait);
        QCOMPARE(w->brwWebBrowser()->geometry(), before);
    }

    void zoomChangesTheZoomFactor()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) { return html("<title>Z</title><p>Text</p>"); };
        QVERIFY(server.start());
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(Session::loaded(w), kWait);
        // innerWidth counts CSS pixels, so it shrinks as the zoom grows: a view 800 wide at 100 %
        // reports 640 at 125 %. This shows that the page itself was laid out anew, not just that
        // the factor was stored.
        const int width = Session::js(w, u"window.innerWidth"_s).toInt();

        // Two steps up go from 1.0 over 1.1 to 1.25, and one step down returns to 1.1. The factor
        // is set at once, but the page follows later, which is why innerWidth is polled.
        menuItem(s.frame.get(), u"mn_Vergroessern"_s)->trigger();
        menuItem(s.frame.get(), u"mn_Vergroessern"_s)->trigger();
        QVERIFY(qFuzzyCompare(Session::engine(w)->page()->zoomFactor(), 1.25));
        QTRY_VERIFY_WITH_TIMEOUT(Session::js(w, u"window.innerWidth"_s).toInt() < width, kWait);
        QCOMPARE(s.frame->statusText(), u"Zoom: 125 %"_s);
        menuItem(s.frame.get(), u"mn_Verkleinern"_s)->trigger();
        QVERIFY(qFuzzyCompare(Session::engine(w)->page()->zoomFactor(), 1.1));
        menuItem(s.frame.get(), u"mn_Originalgroesse"_s)->trigger();
        QVERIFY(qFuzzyCompare(Session::engine(w)->page()->zoomFactor(), 1.0));
        QTRY_COMPARE_WITH_TIMEOUT(Session::js(w, u"window.innerWidth"_s).toInt(), width, kWait);
    }

    void printWritesTheChosenPrinter()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) {
            return html("<title>Druck</title><h1>Zum Drucken</h1>");
        };
        QVERIFY(server.start());
        QTemporaryDir out;
        const QString pdf = out.filePath(u"seite.pdf"_s);
        // Stands in for the print dialog: it sets the printer up to write a PDF file and returns
        // true, as if the user had confirmed.
        s.fx.platform.printAnswer = [&](QPrinter* p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return true;
        };
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(Session::loaded(w), kWait);
        menuItem(s.frame.get(), u"mn_Drucken"_s)->trigger();
        QCOMPARE(s.fx.platform.printDialogs, 1);
        // Printing goes on after the menu action has returned. Status text and file are valid only
        // once printing() is false.
        QTRY_VERIFY_WITH_TIMEOUT(!w->printing(), kWait);
        QCOMPARE(s.frame->statusText(), u"Die Seite wurde gedruckt."_s);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file begins with these four characters, so an empty file or one in another format
        // fails here.
        QVERIFY(f.read(4) == "%PDF");
    }

    void fullScreenRequestFillsTheScreenAndEscReturns()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) {
            // The page asks twice in one click, so the view has to cope with a second request on
            // top of the first. With no margin the button covers 300 by 200 pixels from the
            // corner, and the click at (50, 50) lands on it.
            return html(
                "<title>Video</title><body style='margin:0'><button id=b style='width:300px;height:200px'"
                " onclick='document.body.requestFullscreen(); "
                "document.body.requestFullscreen()'>Voll</button>");
        };
        QVERIFY(server.start());
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(Session::loaded(w), kWait);
        s.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.frame.get()));
        WebEngineView* v = Session::engine(w);
        QWidget* target = nullptr;
        // The engine's input widget appears only at some point after the view, hence the polling.
        // The click must go to it as a mouse event, because browsers grant full screen only in
        // response to a user action.
        QTRY_VERIFY((target = v->engineView()->focusProxy()) != nullptr);
        QTest::qWait(200);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_VERIFY_WITH_TIMEOUT(v->isFullScreen(), kWait);
        QVERIFY(v->fullScreenWindow()->isFullScreen());
        // The window and the page must agree: the view being full screen does not yet mean that
        // the page has been told.
        QTRY_VERIFY_WITH_TIMEOUT(Session::js(w, u"document.fullscreenElement !== null"_s).toBool(), kWait);
        QVERIFY(QTest::qWaitForWindowActive(v->fullScreenWindow()));
        // Called by the page in the task list, read as the page by assistive technology.
        QCOMPARE(v->fullScreenWindow()->windowTitle(), u"Video"_s);
        // Its marks are text: the caption shows the title as the page has it.
        (void)Session::js(w, u"document.title = 'Video [*] Teil'"_s);
        // Qt treats "[*]" in a window title as the placeholder for "modified" and removes it from
        // the caption unless it is escaped. The native window's title is compared because
        // windowTitle() would return the string as it was set, escapes included.
        QTRY_COMPARE_WITH_TIMEOUT(v->fullScreenWindow()->windowHandle()->title(), u"Video [*] Teil"_s, kWait);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    v->fullScreenWindow()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Webseite"_s);
        QTest::keyClick(v->fullScreenWindow(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isFullScreen(), kWait);
        // Leaving must reach the page too, or it would go on believing that it fills the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!Session::js(w, u"document.fullscreenElement !== null"_s).toBool(), kWait);
        QCOMPARE(v->engineView()->page(), v->page());
    }

    // The window that asked is closed while its real dialog is open (as the frame closes
    // it, from the dialog's own event loop): the dialog ends, the page goes with its
    // window, and the frame goes on browsing.
    void questionEndsWithItsWindow_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("login");
        QTest::newRow("alert") << QByteArray("<script>alert('Hallo');</script>") << false;
        QTest::newRow("confirm") << QByteArray("<script>confirm('Weiter?');</script>") << false;
        QTest::newRow("prompt") << QByteArray("<script>prompt('Name?', 'Vorgabe');</script>") << false;
        // This row has no script: the question comes from the 401 response that the handler gives
        // when login is set.
        QTest::newRow("login") << QByteArray() << true;
    }
    void questionEndsWithItsWindow()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, login);
        Session s;
        // The scripted answers would return at once. This test needs dialogs that run an event
        // loop of their own, so that the window can be closed from within it.
        s.fx.platform.realDialogs = true;
        LocalServer server;
        server.handler = [&](const LocalServer::Request& r) {
            // Tested before the login case, so that the follow-up page loads without a question in
            // all four rows.
            if (r.path == "/weiter")
                return html("<title>Weiter</title><p>Weiter</p>");
            if (!login)
                return html("<title>Frage</title>" + page);
            LocalServer::Response no = html("<title>Nein</title>", 401, "Unauthorized");
            no.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Mitglieder\""));
            return no;
        };
        QVERIFY(server.start());
        // Closing deletes the window. The QPointer turns null then, which is both the guard in the
        // timer and the condition waited for below.
        QPointer<frmBrowser> w = s.open(server.url(u"/frage"_s));
        // Runs inside the dialog's loop, once the dialog is up.
        QPointer<QDialog> shown;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            // Polls every 10 ms, as timers still fire inside a dialog's event loop. Once a dialog
            // is found the timer is stopped before close() is called, so the window is closed only
            // once.
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || shown)
                return;
            shown = d;
            watch.stop();
            if (w)
                w->close();
        });
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), kWait);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(s.fx.app.AcceptHandoff); // the frame is not left locked
        // A new window in the same frame must load a page as usual, which shows that the ended
        // question left nothing blocked.
        frmBrowser* again = s.open(server.url(u"/weiter"_s));
        QTRY_COMPARE_WITH_TIMEOUT(again->brwWebBrowser()->DocumentTitle(), u"Weiter"_s, kWait);
    }

    // Tab goes from the address field into the page and back, and the page is named
    // for a screen reader as every other stop is.
    void tabReachesThePage()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) {
            return html("<title>Formular</title><p>Text</p><input id=feld aria-label=Feld>");
        };
        QVERIFY(server.start());
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(Session::loaded(w), kWait);
        QVERIFY(s.activate());
        // Gives the walk a defined starting point in the address field.
        w->cboAddress()->setFocus();
        const QList<keyboardwalk::Stop> stops = keyboardwalk::focusChain(s.frame.get());
        QStringList names;
        bool inPage = false;
        for (const keyboardwalk::Stop& stop : stops) {
            names << keyboardwalk::label(stop.widget) + u'=' + stop.name;
            // The stop is a widget inside the view rather than the view itself, so ancestry is
            // tested. The collected names serve only as the message when a check fails.
            inPage = inPage || Session::engine(w)->isAncestorOf(stop.widget);
        }
        QVERIFY2(inPage, qPrintable(names.join(u" | "_s)));
        QVERIFY2(keyboardwalk::nameless(stops).isEmpty(), qPrintable(names.join(u" | "_s)));
    }

    void endlessAlertsCanBeSuppressed()
    {
        Session s;
        LocalServer server;
        server.handler = [](const LocalServer::Request&) {
            // The title is the page's report: it is set only after the loop and the confirm have
            // ended, and "nein" means that confirm returned false.
            return html("<title>Start</title><script>for (let i = 0; i < 100; ++i) alert('Nummer ' + i);"
                        "document.title = confirm('Weiter?') ? 'ja' : 'nein';</script>");
        };
        QVERIFY(server.start());
        PageDialogAnswer ok;
        ok.accepted = true;
        PageDialogAnswer stop = ok;
        stop.suppress = true;
        // Three plain confirmations, then one that also suppresses further dialogs. The list must
        // be kept in step with kDialogsBeforeOffer, as the suppressing answer has to meet the
        // first dialog that offers it. Alerts 0 to 3 are shown; the other 96 and the confirm are
        // not.
        s.fx.platform.pageDialogAnswers = {ok, ok, ok, stop};
        frmBrowser* w = s.open(server.url(u"/"_s));
        QTRY_COMPARE_WITH_TIMEOUT(w->brwWebBrowser()->DocumentTitle(), u"nein"_s, kWait);
        QCOMPARE(s.fx.platform.pageDialogs.size(), PageDialogs::kDialogsBeforeOffer + 1);
        QVERIFY(s.fx.platform.pageDialogs[0].text.contains(u"Nummer 0"_s));
        // The offer to suppress must be absent from the first dialog and present in the last one
        // shown.
        QVERIFY(s.fx.platform.pageDialogs[0].suppressText.isEmpty());
        QVERIFY(!s.fx.platform.pageDialogs.last().suppressText.isEmpty());
    }
};

// The engine's process-wide preparation comes before the QApplication is created. QApplication
// then takes the options it knows out of argc and argv, and Qt Test gets the rest.
int main(int argc, char* argv[])
{
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_pagefeatures t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pagefeatures.moc"
