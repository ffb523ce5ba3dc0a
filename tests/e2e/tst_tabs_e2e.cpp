// The browser windows as tabs with the real engine and real X input (xdotool): the
// view chosen by its mnemonic, each tab showing its page's title, a click on a tab and
// on its close button, and the way back to windows.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "pageserver.h"
#include "support/appfixture.h"
#include "support/pageidle.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QProcess>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWait = 20000;
const QString kTitleA = u"Registerkarte – Grüße"_s;
const QString kTitleB = u"Zweite Seite"_s;

QByteArray page(const QString& title)
{
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title.toUtf8() +
           "</title></head><body><h1>" + title.toUtf8() + "</h1></body></html>";
}

// A click with the first button at a point of the screen.
bool click(const QPoint& global)
{
    return xdotool(
        {u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s, u"1"_s});
}

// How many pixels of `r` in `image` differ clearly from the colour at its first pixel:
// text drawn there, or nothing.
int inkIn(const QImage& image, const QRect& r)
{
    const QColor ground = image.pixelColor(r.topLeft());
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.lightness() - ground.lightness()) > 80)
                ++ink;
        }
    }
    return ink;
}

} // namespace

class tst_tabs_e2e : public QObject
{
    Q_OBJECT

    PageServer m_server;
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<MDIForm1> frame;

    QString url(const QString& path) const { return m_server.url(path); }
    frmBrowser* window(int nr) const { return frame->browserByKey(QString::number(nr)); }
    static bool idle(frmBrowser* w) { return pageIdle(w); }
    QTabBar* tabs() const
    {
        return frame->mdiArea()->findChild<QTabBar*>(u"tabBrowser"_s, Qt::FindDirectChildrenOnly);
    }
    QStringList tabTexts() const
    {
        QStringList out;
        if (QTabBar* bar = tabs()) {
            for (int i = 0; i < bar->count(); ++i)
                out << bar->tabText(i);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
        QVERIFY(m_server.isListening());
        m_server.pages.insert(u"/a"_s, page(kTitleA));
        m_server.pages.insert(u"/b"_s, page(kTitleB));
    }
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    }
    void cleanup()
    {
        frame.reset();
        fx.reset();
    }

    void tabsShowThePageTitles()
    {
        frame.reset(AppInit::Main(fx->app, url(u"/a"_s)));
        QVERIFY(frame);
        frame->setGeometry(40, 40, 1000, 700);
        QTRY_VERIFY_WITH_TIMEOUT(idle(window(1)), kWait);
        frame->VisitUrl(url(u"/b"_s));
        QTRY_VERIFY_WITH_TIMEOUT(idle(window(2)), kWait);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(frame->winId())}));

        // Fenster > Registerkarten, by its mnemonic.
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+f"_s, u"r"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(frame->tabbedView(), kWait);
        QTabBar* bar = tabs();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(tabTexts(), (QStringList{kTitleA, kTitleB}));
        QCOMPARE(bar->currentIndex(), 1);
        QCOMPARE(frame->activeBrowser(), window(2));
        QCOMPARE(frame->windowTitle(), fx->app.AppTitle);

        // The tab bar as painted: the title is drawn inside each tab, not elided away.
        const QImage shot = bar->grab().toImage();
        QVERIFY(!shot.isNull());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QVERIFY2(bar->fontMetrics().horizontalAdvance(bar->tabText(i)) < tab.width(),
                     qPrintable(bar->tabText(i)));
            const QRect text = tab.adjusted(24, 4, -24, -4);
            QVERIFY2(inkIn(shot, text) > 40, qPrintable(bar->tabText(i)));
        }

        // A click on the first tab brings its page to the front.
        QVERIFY(click(bar->mapToGlobal(bar->tabRect(0).center())));
        QTRY_COMPARE_WITH_TIMEOUT(frame->activeBrowser(), window(1), kWait);
        QCOMPARE(bar->currentIndex(), 0);
        QTRY_COMPARE(window(1)->geometry(), frame->mdiArea()->viewport()->rect());

        // Its close button closes the other one.
        QWidget* close = bar->tabButton(1, QTabBar::RightSide);
        QVERIFY(close);
        QVERIFY(click(close->mapToGlobal(close->rect().center())));
        QTRY_COMPARE_WITH_TIMEOUT(frame->BrowserCount(), qint16(1), kWait);
        QVERIFY(!window(2));
        QCOMPARE(tabTexts(), QStringList{kTitleA});

        // Back to windows: the first window was maximised at start-up and is again.
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+f"_s, u"r"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!frame->tabbedView(), kWait);
        QVERIFY(!tabs());
        QVERIFY(window(1)->isMaximized());
        QCOMPARE(frame->windowTitle(), fx->app.AppTitle + u" - ["_s + kTitleA + u']');
    }
};

int main(int argc, char* argv[])
{
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_tabs_e2e t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tabs_e2e.moc"
