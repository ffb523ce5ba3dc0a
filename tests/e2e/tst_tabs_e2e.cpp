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
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>

#include <algorithm>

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

// The lightness most of `r` in `image` has: the ground that text is drawn on.
int groundOf(const QImage& image, const QRect& r)
{
    QList<int> l;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            l << image.pixelColor(x, y).lightness();
    }
    std::sort(l.begin(), l.end());
    return l.isEmpty() ? 0 : l.at(l.size() / 2);
}

// The pixels of `r` in `image` that differ clearly from its ground (text drawn there),
// as a mask cut to their bounding box.
QImage inkMask(const QImage& image, const QRect& r)
{
    const int ground = groundOf(image, r);
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qAbs(image.pixelColor(x, y).lightness() - ground) > 80)
                box |= QRect(x, y, 1, 1);
        }
    }
    QImage mask(box.size().expandedTo(QSize(1, 1)), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            if (qAbs(image.pixelColor(box.x() + x, box.y() + y).lightness() - ground) > 80)
                mask.setPixel(x, y, 1);
        }
    }
    return box.isEmpty() ? QImage() : mask;
}

// Empty when the ink in `r` of `shot` is `text` drawn in `font`, else what differs. The
// text is drawn for comparison in dark on light, as the tab draws it; where it falls
// between pixels, its edges may lie one pixel further.
QString drawnAs(const QImage& shot, const QRect& r, const QString& text, const QFont& font)
{
    const QImage drawn = inkMask(shot, r);
    if (drawn.isNull())
        return u"nothing drawn"_s;
    const QFontMetrics fm(font);
    QImage own(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
    const bool light = groundOf(shot, r) > 127;
    own.fill(light ? Qt::white : Qt::black);
    {
        QPainter p(&own);
        p.setFont(font);
        p.setPen(light ? Qt::black : Qt::white);
        p.drawText(4, 4 + fm.ascent(), text);
    }
    const QImage wanted = inkMask(own, own.rect());
    if (qAbs(drawn.width() - wanted.width()) > 2 || qAbs(drawn.height() - wanted.height()) > 2)
        return u"ink of %1x%2 pixels, the title has %3x%4"_s.arg(drawn.width())
            .arg(drawn.height())
            .arg(wanted.width())
            .arg(wanted.height());
    // Every pixel of ink in one has ink next to it in the other.
    const auto inkNear = [](const QImage& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx;
                const int v = y + dy;
                if (u >= 0 && v >= 0 && u < m.width() && v < m.height() && m.pixelIndex(u, v) != 0)
                    return true;
            }
        }
        return false;
    };
    int differ = 0;
    int ink = 0;
    for (const auto& [a, b] : {std::pair{&wanted, &drawn}, std::pair{&drawn, &wanted}}) {
        for (int y = 0; y < a->height(); ++y) {
            for (int x = 0; x < a->width(); ++x) {
                if (a->pixelIndex(x, y) == 0)
                    continue;
                ++ink;
                differ += inkNear(*b, x, y) ? 0 : 1;
            }
        }
    }
    if (differ * 100 > ink)
        return u"%1 of %2 pixels differ"_s.arg(differ).arg(ink);
    return {};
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
        // Idle can come before a slow engine has even started the load: the page's
        // title is what shows it loaded.
        QTRY_VERIFY_WITH_TIMEOUT(idle(window(1)) && window(1)->windowTitle() == kTitleA, kWait);
        frame->VisitUrl(url(u"/b"_s));
        QTRY_VERIFY_WITH_TIMEOUT(idle(window(2)) && window(2)->windowTitle() == kTitleB, kWait);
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
        // Called by its own caption and the current page's, as over a maximised window.
        QCOMPARE(frame->windowTitle(), fx->app.AppTitle + u" - ["_s + kTitleB + u']');

        // The tab bar as painted: each tab shows its page's title, whole, not elided:
        // the ink where the tab's text goes is that title as the bar's font draws it.
        QTRY_VERIFY(bar->isVisible() && !bar->visibleRegion().isEmpty());
        const QImage shot = bar->grab().toImage();
        QVERIFY(!shot.isNull());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QWidget* close = bar->tabButton(i, QTabBar::RightSide);
            QVERIFY(close);
            // Where the style puts a tab's text, as the bar asks it when it paints.
            QStyleOptionTab opt;
            opt.initFrom(bar);
            opt.rect = tab;
            opt.shape = bar->shape();
            opt.documentMode = bar->documentMode();
            opt.text = bar->tabText(i);
            opt.icon = bar->tabIcon(i);
            opt.iconSize = bar->iconSize();
            opt.rightButtonSize = close->size();
            if (i == bar->currentIndex())
                opt.state |= QStyle::State_Selected;
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
            const QString why = drawnAs(shot, text & tab, bar->tabText(i), bar->font());
            QVERIFY2(why.isEmpty(), qPrintable(bar->tabText(i) + u": "_s + why));
        }

        // The keys of other browsers: Ctrl+PgUp and Ctrl+PgDn go through the tabs, the
        // caption with them; Ctrl+L selects the address to type over.
        QVERIFY(xdotool({u"key"_s, u"ctrl+Prior"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(frame->activeBrowser(), window(1), kWait);
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(frame->windowTitle(), fx->app.AppTitle + u" - ["_s + kTitleA + u']');
        QVERIFY(xdotool({u"key"_s, u"ctrl+Next"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(frame->activeBrowser(), window(2), kWait);
        QVERIFY(xdotool({u"key"_s, u"ctrl+l"_s}));
        QLineEdit* address = window(2)->cboAddress()->lineEdit();
        QTRY_COMPARE_WITH_TIMEOUT(address->selectedText(), url(u"/b"_s), kWait);
        QVERIFY(address->hasFocus());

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
