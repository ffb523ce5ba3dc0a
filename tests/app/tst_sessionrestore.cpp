// The session at start-up and while the frame runs: which windows a start opens for
// each session file (and the question after a crash), their geometry, state and order,
// and what the frame tells the session as windows open, move and close.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "app/sessionkeeper.h"
#include "browser/frmbrowser.h"
#include "core/twips.h"
#include "support/appfixture.h"
#include "support/framefixture.h"
#include "support/menuitems.h"
#include "support/windowinput.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the program's real start-up against a preferences file and a session file written
// beforehand, then compares the windows in the frame, the session object in memory and the session
// file on disk. The order matters: files and scripted box answers must be in place before
// AppInit::Main, which may put its question before it returns the frame. The frame is a local of
// the test, so it is destroyed before cleanup() releases the fixture it runs on. Session geometry
// is in twips and widget geometry in pixels, so comparisons convert at the frame's own dpi. Tests
// that close the frame parse the file once more to see what a next start would find.
const QString kQuestion = u"Das Programm wurde beim letzten Mal nicht ordnungsgemäß beendet.\n"
                          u"Sollen die Fenster der letzten Sitzung wieder geöffnet werden?"_s;

// The rectangle is in twips, as the session stores it; pixel values from a widget have to be
// converted first.
SessionWindow normalAt(const QString& address, const QRect& twips)
{
    return SessionWindow{address, SessionWindow::Normal, twips};
}

// A file that cannot be opened gives the same empty array as an empty file, so callers check the
// parsed result rather than the bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Position and size are converted number by number, not by edges, so a width does not depend on
// where the window stands. At 96 dpi a pixel is 15 twips: 150,300 4500x3000 becomes 10,20 300x200.
QRect toPixels(const QRect& t, qreal dpi)
{
    return QRect(twips::toPixels(t.x(), dpi), twips::toPixels(t.y(), dpi), twips::toPixels(t.width(), dpi),
                 twips::toPixels(t.height(), dpi));
}

} // namespace

namespace QTest {
// QCOMPARE uses this to print the values when a comparison fails, also for an element of a list.
// The specialisation has to stand before the first comparison that needs it, and the text is a
// qstrdup copy because Qt Test frees it with delete[]. The state appears as its enum number.
template <> char* toString(const SessionWindow& w)
{
    const QRect& g = w.geometry;
    return qstrdup(qPrintable(
        u"%1 state %2 at %3,%4 %5x%6"_s.arg(w.address).arg(w.state).arg(g.x()).arg(g.y()).arg(g.width()).arg(
            g.height())));
}
} // namespace QTest

// Qt Test calls init() and cleanup() around every data row, not just around every test, so each
// row works on an AppFixture of its own.
class tst_sessionrestore : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;

    QString sessionPath() const { return QDir(fx->app.AppPath).filePath(u"Sitzung.json"_s); }
    // Writes through a Prefer of its own, so the start under test gets the settings from disk.
    // setDefaults() comes first because it would overwrite the two values set after it.
    void storePref(bool startBrowser)
    {
        Prefer p(fx->app.AppPath, fx->app.LizenzPath);
        p.setDefaults();
        p.setHomeUrl(u"http://home/"_s);
        p.setStartBrowser(startBrowser);
        QVERIFY(p.SavePref());
    }
    // The file is closed when f goes out of scope, so the whole session is on disk before the
    // caller starts the program.
    void storeSession(const SessionData& data)
    {
        QFile f(sessionPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data.toJson());
    }
    // Joins the recorded calls of all views, window by window in creation order, so activating a
    // window does not change the result. Every recorded call is included: anything a view was
    // asked besides the expected navigations fails the comparison. The casts rely on each
    // subwindow being a frmBrowser with a FakeWebView inside.
    static QStringList navigations(MDIForm1* frame)
    {
        QStringList out;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            out << static_cast<FakeWebView*>(static_cast<frmBrowser*>(w)->brwWebBrowser())->calls;
        return out;
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<AppFixture>(); }
    void cleanup() { fx.reset(); }

    void startChoices_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: none
        QTest::addColumn<QString>("cmdLine");
        QTest::addColumn<bool>("startBrowser");
        QTest::addColumn<bool>("asked");
        // NoButton means that no answer is queued, which goes with the rows where no box may
        // appear.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("kept"); // what "Letzte Sitzung wiederherstellen" brings back

        const QList<SessionWindow> two = {normalAt(u"http://a/"_s, QRect(0, 0, 6000, 4500)),
                                          normalAt(u"http://b/"_s, QRect(300, 300, 6000, 4500))};
        // Builds the session file from its three deciding facts. With windows, the second one is
        // active; without them, active keeps its default.
        const auto file = [&](bool running, bool restore, bool withWindows) {
            SessionData d;
            d.running = running;
            d.restoreLastSession = restore;
            if (withWindows) {
                d.windows = two;
                d.active = 1;
            }
            return d.toJson();
        };
        const QStringList home{u"http://home/"_s};
        const QStringList ab{u"http://a/"_s, u"http://b/"_s};
        const QStringList abc = ab + QStringList{u"http://c/"_s};
        const int none = QMessageBox::NoButton;
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;

        QTest::newRow("no session") << QByteArray() << QString() << true << false << none << home
                                    << QStringList{};
        // The windows that were not restored are expected in "kept": the start window opens alone
        // and the menu can still bring back a and b.
        QTest::newRow("ended, restore off")
            << file(false, false, true) << QString() << true << false << none << home << ab;
        QTest::newRow("ended, restore on")
            << file(false, true, true) << QString() << true << false << none << ab << QStringList{};
        // The address from the command line comes after the restored windows, and the start window
        // stays away although it is switched on.
        QTest::newRow("restore on, with an address")
            << file(false, true, true) << u"http://c/"_s << true << false << none << abc << QStringList{};
        QTest::newRow("restore on, no start window")
            << file(false, true, true) << QString() << false << false << none << ab << QStringList{};
        QTest::newRow("restore on, nothing to restore")
            << file(false, true, false) << QString() << true << false << none << home << QStringList{};
        QTest::newRow("crashed, Ja") << file(true, false, true) << QString() << true << true << yes << ab
                                     << QStringList{};
        // The start window is switched off here, so c can only come from the command line.
        QTest::newRow("crashed, Ja, with an address")
            << file(true, false, true) << u"http://c/"_s << false << true << yes << abc << QStringList{};
        QTest::newRow("crashed, Nein")
            << file(true, false, true) << QString() << true << true << no << home << ab;
        // Nothing opens at all, so the test later expects an empty window list and -1 as the
        // active index.
        QTest::newRow("crashed, Nein, no start window")
            << file(true, false, true) << QString() << false << true << no << QStringList{} << ab;
        // Ticked in the settings, a crash brings the windows back without asking.
        QTest::newRow("crashed with restore on")
            << file(true, true, true) << QString() << true << false << none << ab << QStringList{};
        QTest::newRow("crashed with no windows")
            << file(true, true, false) << QString() << true << false << none << home << QStringList{};
        // The JSON breaks off inside the window array. Such a file counts as no session: no
        // question, the start window, nothing to bring back.
        QTest::newRow("damaged") << QByteArray("{\"format\": \"Tamarex Sitzung\", \"windows\": [")
                                 << QString() << true << false << none << home << QStringList{};
    }
    // One row goes through a whole life of the program: start, perhaps the question, the file
    // while running, the menu item for the last session, and the end. "expected" and "opened" grow
    // when the menu brings windows back, so the later checks cover both groups.
    void startChoices()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, cmdLine);
        QFETCH(bool, startBrowser);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, kept);
        storePref(startBrowser);
        if (!file.isEmpty()) {
            QFile f(sessionPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        // Queued before the start because the box is answered while AppInit::Main is still
        // running.
        if (answer != QMessageBox::NoButton)
            fx->platform.boxAnswers << QMessageBox::StandardButton(answer);
        // The question comes before anything is shown or opened.
        bool shownAlone = false;
        fx->platform.onBox = [&](const auto&) {
            // At least one top-level widget must exist, otherwise the loop below would have
            // nothing to check and the test would pass without a hidden window. The flag starts as
            // false, so a box that never came up fails too.
            shownAlone = fx->views.isEmpty() && QApplication::topLevelWidgets().size() >= 1;
            for (QWidget* w : QApplication::topLevelWidgets())
                shownAlone = shownAlone && !w->isVisible();
        };

        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, cmdLine));
        QVERIFY(frame);
        if (asked) {
            QCOMPARE(fx->platform.boxes.size(), 1);
            const auto& box = fx->platform.boxes[0];
            QCOMPARE(box.title, u"Meldung"_s);
            QCOMPARE(box.text, kQuestion);
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.defaultButton, QMessageBox::Yes);
            QVERIFY(shownAlone);
        } else {
            QVERIFY(fx->platform.boxes.isEmpty());
        }
        QStringList expected;
        for (const QString& url : opened)
            expected << u"Navigate:"_s + url;
        // Order counts here as well: for "crashed, Ja, with an address" the calls are a, b, c.
        QCOMPARE(navigations(frame.get()), expected);
        // The last one opened is the current window.
        if (!opened.isEmpty())
            QCOMPARE(frame->activeBrowser(), frame->colBrowser().last().second.data());

        // From now on the file says "running", with the windows that are open.
        const std::optional<SessionData> now = SessionData::fromJson(fileBytes(sessionPath()));
        QVERIFY(now);
        QVERIFY(now->running);
        QStringList addresses;
        for (const SessionWindow& w : now->windows)
            addresses << w.address;
        QCOMPARE(addresses, opened);
        // The last window opened is the active one: three windows give 2, none gives -1.
        QCOMPARE(now->active, int(opened.size()) - 1);
        // The start window was maximised before it was ever seen: no geometry of its own.
        if (opened == QStringList{u"http://home/"_s})
            QVERIFY(now->windows[0].geometry.isEmpty());

        // The last session's windows that did not come back are at hand once, from the keys.
        QAction* again = menuItem(frame.get(), u"mn_LetzteSitzung"_s);
        // The item is enabled exactly when windows were left behind, so a start that restored them
        // must leave it disabled.
        QCOMPARE(again->isEnabled(), !kept.isEmpty());
        if (!kept.isEmpty()) {
            // Shortcuts reach only the active window, so the keys wait for the activation.
            frame->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frame.get()));
            windowinput::type(frame.get(), QKeySequence(u"Alt+D, L"_s));
            // The windows brought back are added to those already open. For "ended, restore off"
            // the calls become home, a, b, and the session file must hold three windows after the
            // end.
            for (const QString& url : kept)
                expected << u"Navigate:"_s + url;
            QTRY_COMPARE(navigations(frame.get()), expected);
            QVERIFY(!again->isEnabled());
            opened += kept;
        }

        // A normal end clears the flag and keeps the windows for the next start.
        QVERIFY(frame->close());
        const std::optional<SessionData> ended = SessionData::fromJson(fileBytes(sessionPath()));
        QVERIFY(ended);
        QVERIFY(!ended->running);
        QCOMPARE(ended->windows.size(), opened.size());
        // Read after the close, so whatever start and end did to the preferences has to leave the
        // file at exactly 618 bytes.
        QCOMPARE(fileBytes(QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s)).size(), 618);
    }

    // The windows come back where they were, in their state, the active one current;
    // a maximised one returns to its own geometry.
    void restoresGeometryAndState_data()
    {
        QTest::addColumn<QList<SessionWindow>>("windows");
        QTest::addColumn<int>("active");
        // All values are multiples of 150 twips, which are whole pixels at 96 dpi, so converting
        // there and back loses nothing.
        const QRect a(150, 300, 4500, 3000), b(1500, 1200, 6000, 4500), c(3000, 0, 4500, 3600);
        QTest::newRow("normal, the middle one active")
            << QList<SessionWindow>{normalAt(u"http://a/"_s, a), normalAt(u"http://b/"_s, b),
                                    SessionWindow{u"http://c/"_s, SessionWindow::Minimised, c}}
            << 1;
        QTest::newRow("the active one maximised")
            << QList<SessionWindow>{normalAt(u"http://a/"_s, a),
                                    SessionWindow{u"http://b/"_s, SessionWindow::Maximised, b},
                                    normalAt(u"http://c/"_s, c)}
            << 1;
        // An empty rectangle stands for a window that has no normal geometry yet; it must come
        // back maximised and still be stored as empty.
        QTest::newRow("maximised, never seen normal")
            << QList<SessionWindow>{SessionWindow{u"http://a/"_s, SessionWindow::Maximised, QRect()}} << 0;
        // The active window is not the last one created, so a restore that simply left the last
        // one current would fail.
        QTest::newRow("the first active")
            << QList<SessionWindow>{normalAt(u"http://a/"_s, a), normalAt(u"http://b/"_s, b)} << 0;
    }
    // The start window is switched on, yet the number of windows must match the session exactly:
    // restored windows replace it.
    void restoresGeometryAndState()
    {
        QFETCH(QList<SessionWindow>, windows);
        QFETCH(int, active);
        storePref(true);
        SessionData d;
        d.restoreLastSession = true;
        d.windows = windows;
        d.active = active;
        storeSession(d);

        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        const qreal dpi = frame->dpi();
        QCOMPARE(frame->colBrowser().size(), windows.size());
        for (qsizetype i = 0; i < windows.size(); ++i) {
            frmBrowser* w = frame->colBrowser()[i].second;
            QCOMPARE(w->StartUrl(), windows[i].address);
            QCOMPARE(w->isMaximized(), windows[i].state == SessionWindow::Maximised);
            QCOMPARE(w->isMinimized(), windows[i].state == SessionWindow::Minimised);
            // Only a normal window shows its stored geometry; a maximised or minimised one has
            // another size on screen, and its own is checked through the session below.
            if (windows[i].state == SessionWindow::Normal)
                QCOMPARE(w->geometry(), toPixels(windows[i].geometry, dpi));
        }
        QCOMPARE(frame->activeBrowser(), frame->colBrowser()[active].second.data());
        // The session holds them as they came back.
        QCOMPARE(fx->app.AppSession->activeWindow(), active);
        // Holds for every state: the session must keep the geometry to return to, not the one a
        // maximised or minimised window has at the moment.
        for (qsizetype i = 0; i < windows.size(); ++i)
            QCOMPARE(fx->app.AppSession->windows()[i].geometry, windows[i].geometry);
        // A maximised one returns to its own geometry, if it had one.
        if (windows[active].state == SessionWindow::Maximised && !windows[active].geometry.isEmpty()) {
            frame->activeBrowser()->showNormal();
            QCOMPARE(frame->activeBrowser()->geometry(), toPixels(windows[active].geometry, dpi));
        }
    }

    // Tabs or windows: the frame starts as it was left, with or without the windows,
    // and the session follows the menu's "&Registerkarten".
    void tabbedViewIsKept_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("with the last windows") << true;
        QTest::newRow("with the start window") << false;
    }
    // The file starts with the tabbed view on in both rows, so it has to survive even when the
    // windows themselves are not restored.
    void tabbedViewIsKept()
    {
        QFETCH(bool, restore);
        storePref(true);
        SessionData d;
        d.restoreLastSession = restore;
        d.tabbedView = true;
        d.windows = {normalAt(u"http://a/"_s, QRect(0, 0, 6000, 4500)),
                     normalAt(u"http://b/"_s, QRect(300, 300, 6000, 4500))};
        d.active = 0;
        storeSession(d);

        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QVERIFY(frame->tabbedView());
        // Without restoring, the one window is the start window that storePref(true) switched on.
        QCOMPARE(frame->colBrowser().size(), restore ? 2 : 1);
        auto* tabs = frame->findChild<QAction*>(u"mn_Registerkarten"_s);
        QVERIFY(tabs && tabs->isChecked());
        tabs->trigger();
        QVERIFY(!frame->tabbedView());
        QVERIFY(!fx->app.AppSession->TabbedView());
        // Two more triggers turn the tabs on and off again. The file began with true, so false at
        // the end shows that the last change was stored.
        tabs->trigger();
        tabs->trigger();
        QVERIFY(frame->close());
        const std::optional<SessionData> ended = SessionData::fromJson(fileBytes(sessionPath()));
        QVERIFY(ended);
        QVERIFY(!ended->tabbedView);
    }

    // What the frame tells the session: addresses reached, moves, sizes, states, the
    // current window, windows that close; at the end the windows as they were open.
    void frameKeepsTheSession()
    {
        // Without a start window the frame begins empty, so a, b and c get the session indexes 0,
        // 1 and 2.
        storePref(false);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        frame->resize(1000, 800);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        const SessionStore& session = *fx->app.AppSession;
        const qreal dpi = frame->dpi();
        // The way back from toPixels(), again number by number, with the dpi of this frame.
        const auto toTwips = [dpi](const QRect& px) {
            return QRect(twips::fromPixelsWide(px.x(), dpi), twips::fromPixelsWide(px.y(), dpi),
                         twips::fromPixelsWide(px.width(), dpi), twips::fromPixelsWide(px.height(), dpi));
        };

        frmBrowser* a = frame->CreateBrowser(u"http://a/"_s);
        frmBrowser* b = frame->CreateBrowser(u"http://b/"_s);
        frmBrowser* c = frame->CreateBrowser(u"http://c/"_s);
        // The load ends at another address than the one the window was created with; the session
        // must hold the address reached.
        static_cast<FakeWebView*>(a->brwWebBrowser())->finishLoading(u"http://a.test/weiter"_s, u"A"_s);
        a->setGeometry(10, 20, 300, 200);
        b->setGeometry(40, 50, 320, 240);
        frame->mdiArea()->setActiveSubWindow(b);
        // The session takes the windows once the events of a change are done.
        QTRY_COMPARE(session.activeWindow(), 1);
        const QList<SessionWindow> two = {
            {u"http://a.test/weiter"_s, SessionWindow::Normal, toTwips(QRect(10, 20, 300, 200))},
            {u"http://b/"_s, SessionWindow::Normal, toTwips(QRect(40, 50, 320, 240))},
        };
        // Only the first two are compared: c is in the session too, but at a place the frame
        // chose.
        QCOMPARE(session.windows().mid(0, 2), two);
        // Taken before maximising, because afterwards geometry() gives the maximised size while
        // the session must still hold this one.
        const QRect cNormal = c->geometry();
        frame->mdiArea()->setActiveSubWindow(c);
        c->showMaximized();
        QTRY_COMPARE(session.activeWindow(), 2);
        QCOMPARE(session.windows().size(), 3);
        QCOMPARE(session.windows()[2],
                 (SessionWindow{u"http://c/"_s, SessionWindow::Maximised, toTwips(cNormal)}));

        // The maximised window closes: the next one takes its place, maximised, and
        // keeps its own geometry to return to.
        c->close();
        QTRY_COMPARE(session.windows().size(), 2);
        const QList<SessionWindow> left = session.windows();
        // The state is left out, since closing the maximised window can change it for the window
        // that takes its place.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(left[i].address, two[i].address);
            QCOMPARE(left[i].geometry, two[i].geometry);
        }
        // Written within the second, and the frame's end keeps the windows it closes.
        QTRY_COMPARE(SessionData::fromJson(fileBytes(sessionPath())).value_or(SessionData()).windows, left);
        const int current = session.activeWindow();
        QCOMPARE(frame->activeBrowser(), frame->colBrowser().value(current).second.data());
        // A window moved just before the end is stored where it went.
        a->setGeometry(15, 25, 300, 200);
        QList<SessionWindow> last = left;
        last[0].geometry = toTwips(QRect(15, 25, 300, 200));
        QVERIFY(frame->close());
        const std::optional<SessionData> ended = SessionData::fromJson(fileBytes(sessionPath()));
        QVERIFY(ended);
        QVERIFY(!ended->running);
        // Closing the frame closes its windows as well, but they must not drop out of the stored
        // list as c did when it was closed alone.
        QCOMPARE(ended->windows, last);
        QCOMPARE(ended->active, current);
    }
};

QTEST_MAIN(tst_sessionrestore)
#include "tst_sessionrestore.moc"
