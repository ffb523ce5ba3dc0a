// The address check driven by real X input (xdotool) on a display of the test's own:
// the archive opened from the frame's menu, the check from the archive's menu, the
// full table ticked on, a double-click on a dead address opening it in a browser
// window of the real engine, and Esc closing the check window.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/frmlinkcheck.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "pageserver.h"
#include "support/appfixture.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Milliseconds, so 20 seconds: the upper limit for waits on the address check and the web engine.
// The QTRY macros return as soon as their condition holds.
constexpr int kWait = 20000;

// Returns only the start of an xdotool command. Callers append the click with <<, so that moving
// and clicking happen in one xdotool run.
QStringList at(const QPoint& global)
{
    return {u"mousemove"_s, QString::number(global.x()), QString::number(global.y())};
}

// Appends the n low bytes of v, lowest byte first: le(out, 1, 4) adds 01 00 00 00. Higher bytes
// are dropped.
void le(QByteArray& out, qint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// Gives exactly width bytes, cutting longer text and padding shorter text with spaces: "Netz" at
// 200 is 4 letters and 196 spaces. Every later field's offset in a record depends on this.
QByteArray field(const QByteArray& text, int width)
{
    return text.left(width) + QByteArray(qMax(0, width - int(text.size())), ' ');
}

// A short write counts as failure too, so the test does not go on with a truncated archive file.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_linkcheck_e2e : public QObject
{
    Q_OBJECT

    PageServer m_server;
    // Declared before frame, so it is destroyed after it. The frame is built on fx->app, and a
    // failed QVERIFY returns early and leaves the clean-up to these members.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<MDIForm1> frame;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // A proxy from the environment could answer in place of the test's own server and change
        // the result of the check.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
        QVERIFY(m_server.isListening());
        // Only /da is registered. /weg stays unknown to the server, which gives the 404 expected
        // below.
        m_server.pages.insert(u"/da"_s, "<!doctype html><title>Da</title>");
    }

    void checkFromTheMenusAndOpenADeadAddress()
    {
        fx = std::make_unique<AppFixture>();
        fx->app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
        // One folder "Netz" with a page that is there and one that is gone.
        QByteArray index;
        // The index is two 4-byte numbers, a 200-byte name and a 128-byte file name, 336 bytes in
        // all. The file name must match the second file written below.
        le(index, 1, 4);
        le(index, 1, 4);
        index += field("Netz", 200) + field("1.bkm", 128);
        QByteArray marks;
        const QList<QPair<QByteArray, QString>> rows{{"Da", u"/da"_s}, {"Weg", u"/weg"_s}};
        for (int i = 0; i < rows.size(); ++i) {
            // Each record takes 2 + 200 + 200 + 320 = 722 bytes, with numbers counting from 1.
            le(marks, i + 1, 2);
            marks += field(rows[i].first, 200) + field(m_server.url(rows[i].second).toLatin1(), 200) +
                     field("", 320);
        }
        const QDir dir(fx->app.AppPath);
        QVERIFY(write(dir.filePath(u"Book.bkm"_s), index));
        QVERIFY(write(dir.filePath(u"1.bkm"_s), marks));

        frame.reset(AppInit::Main(fx->app, m_server.url(u"/da"_s)));
        QVERIFY(frame);
        frame->setGeometry(40, 40, 1000, 760);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        // xdotool types into whichever window has the X focus, so --sync waits for the focus to
        // arrive before any key is sent.
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(frame->winId())}));

        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+x"_s, u"b"_s}));
        QTRY_VERIFY(frmBook::instanceFor(*frame));
        frmBook* book = frmBook::instanceFor(*frame);
        QVERIFY(QTest::qWaitForWindowActive(book));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(book->winId())}));
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+a"_s, u"p"_s}));
        QTRY_VERIFY(book->linkCheckWindow());
        frmLinkCheck* check = book->linkCheckWindow();
        QVERIFY(QTest::qWaitForWindowExposed(check));
        QTRY_VERIFY_WITH_TIMEOUT(!check->checker().isRunning(), kWait);
        QCOMPARE(check->progress()->text(), u"2 von 2 geprüft"_s);
        QTableView* grid = check->grid();
        // Until the full table is ticked on, only the dead address is listed, although both were
        // checked.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 3).data().toString(), u"Nicht gefunden (404)"_s);
        QCOMPARE(ArchiveTree::image(book->TreeView1()->nodeByKey(u"1@2"_s)), u"DeadUrl"_s);

        QCheckBox* all = check->showAll();
        // Clicks 8 pixels from the left edge, on the box itself, because the widget may be wider
        // than its label.
        QVERIFY(xdotool(at(all->mapToGlobal(QPoint(8, all->height() / 2))) << u"click"_s << u"1"_s));
        QTRY_COMPARE(grid->model()->rowCount(), 2);

        // Sorted by folder, then as they came: find the dead one and double-click it.
        int dead = -1;
        for (int r = 0; r < 2; ++r) {
            if (grid->model()->index(r, 1).data().toString() == u"Weg"_s)
                dead = r;
        }
        QVERIFY(dead >= 0);
        // visualRect is relative to the viewport, not to the table with its headers, so the
        // viewport does the mapping.
        const QPoint cell =
            grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(dead, 1)).center());
        QVERIFY(
            xdotool(at(cell) << u"click"_s << u"--repeat"_s << u"2"_s << u"--delay"_s << u"60"_s << u"1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(frame->browserByKey(u"2"_s), kWait);
        frmBrowser* opened = frame->browserByKey(u"2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(opened->brwWebBrowser()->LocationURL(), m_server.url(u"/weg"_s), kWait);

        // Esc, typed into the check window, closes it.
        QCOMPARE(check->statusLine()->text(), u"Fertig: 1 Problem bei 2 Adressen"_s);
        // Becomes null when the window is deleted, so the wait below proves more than hiding. The
        // plain pointer check must not be used after that.
        QPointer<frmLinkCheck> shown = check;
        check->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(check));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(check->winId())}));
        QVERIFY(xdotool({u"key"_s, u"Escape"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!shown, kWait);
        QVERIFY(book->isVisible());

        frame.reset();
        fx.reset();
    }
};

int main(int argc, char* argv[])
{
    // Must precede the QApplication, which is why the test has its own main instead of QTEST_MAIN.
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_linkcheck_e2e t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_linkcheck_e2e.moc"
