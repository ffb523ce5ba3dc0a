// Start-up through AppInit::Main with a scripted web view: which windows open, the
// frame's size and state, and bad preferences files or command lines.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "core/twips.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_appinit : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;

    // Pref.mbp written before start-up, with the settings a case needs.
    void storePref(bool startBrowser, qint16 state = 0, qint16 width = 9600, qint16 height = 7200)
    {
        Prefer p(fx->app.AppPath, fx->app.LizenzPath);
        p.setDefaults();
        p.setHomeUrl(u"http://home/"_s);
        p.setStartBrowser(startBrowser);
        p.setMdiState(state);
        p.setMdiWidth(width);
        p.setMdiHeight(height);
        QVERIFY(p.SavePref());
    }
    QStringList navigations(MDIForm1* frame) const
    {
        QStringList out;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            out << static_cast<FakeWebView*>(static_cast<frmBrowser*>(w)->brwWebBrowser())->calls;
        return out;
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<AppFixture>(); }
    void cleanup() { fx.reset(); }

    void firstWindow_data()
    {
        QTest::addColumn<QString>("cmdLine");
        QTest::addColumn<bool>("startBrowser");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing to open") << QString() << false << QStringList{};
        QTest::newRow("address, no start window") << u"http://a/"_s << false << QStringList{u"Navigate:http://a/"_s};
        QTest::newRow("start window at home") << QString() << true << QStringList{u"Navigate:http://home/"_s};
        QTest::newRow("address wins over home") << u"http://a/"_s << true << QStringList{u"Navigate:http://a/"_s};
        QTest::newRow("quoted path") << u"\"/tmp/x y.html\""_s << false << QStringList{u"Navigate:/tmp/x y.html"_s};
        QTest::newRow("lone quote") << u"\""_s << false << QStringList{u"Navigate:\""_s};
        const QString huge = u"http://a/"_s + QString(10000 - 9, u'x');
        QTest::newRow("10000 characters") << huge << false << QStringList{u"Navigate:"_s + huge};
        QTest::newRow("missing file") << u"/nonexistent/seite.html"_s << false
                                      << QStringList{u"Navigate:/nonexistent/seite.html"_s};
    }
    void firstWindow()
    {
        QFETCH(QString, cmdLine);
        QFETCH(bool, startBrowser);
        QFETCH(QStringList, calls);
        storePref(startBrowser);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, cmdLine));
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->windowTitle(), u"Tamarex 5.3.5"_s);
        QCOMPARE(frame->NextUrl, QString());
        QCOMPARE(navigations(frame.get()), calls);
        QCOMPARE(frame->BrowserCount, qint16(calls.isEmpty() ? 0 : 1));
        if (!calls.isEmpty()) {
            frmBrowser* w = frame->browserByKey(u"1"_s);
            QVERIFY(w && w->isMaximized());
            // The classic frame caption while the active child is maximised.
            static_cast<FakeWebView*>(w->brwWebBrowser())->finishPending(u"Seite"_s);
            QTRY_COMPARE(frame->windowTitle(), u"Tamarex 5.3.5 - [Seite]"_s);
        }
    }

    void frameGeometry_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << 0 << false;
        QTest::newRow("closed minimised starts normal") << 1 << false;
        QTest::newRow("maximised") << 2 << true;
    }
    void frameGeometry()
    {
        QFETCH(int, state);
        QFETCH(bool, maximised);
        storePref(false, qint16(state), 9000, 6000);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QCOMPARE(frame->isMaximized(), maximised);
        QVERIFY(!frame->isMinimized());
        if (!maximised)
            QCOMPARE(frame->size(), QSize(twips::toPixels(9000, frame->dpi()), twips::toPixels(6000, frame->dpi())));
        QCOMPARE(frame->windowIcon().cacheKey(), fx->app.AppIcon.cacheKey());
    }

    void freshFolder()
    {
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QFile pref(QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s));
        QVERIFY(pref.open(QIODevice::ReadOnly));
        const QByteArray bytes = pref.readAll();
        QCOMPARE(bytes.size(), 618);
        QCOMPARE(bytes.left(2), QByteArray("\xFF\xFF"));
        // The licence agreement is written and is the first page.
        QFile lizenz(fx->app.LizenzPath);
        QVERIFY(lizenz.open(QIODevice::ReadOnly));
        QVERIFY(lizenz.readAll().contains("MIT"));
        QCOMPARE(navigations(frame.get()), QStringList{u"Navigate:"_s + fx->app.LizenzPath});
    }

    void unreadablePreferencesEndStartUp()
    {
        QVERIFY(QDir(fx->app.AppPath).mkdir(u"Pref.mbp"_s));
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, u"http://a/"_s));
        QVERIFY(!frame);
        QVERIFY(fx->views.isEmpty());
        QVERIFY(fx->platform.boxes.isEmpty());
        QVERIFY(QFileInfo(QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s)).isDir());
    }

    void unwritableFolderStartsWithDefaults()
    {
        // A program folder that can never be created: its parent is a file.
        QFile blocker(QDir(fx->app.AppPath).filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx->app.setAppPath(QDir(blocker.fileName()).filePath(u"bin"_s));

        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QCOMPARE(fx->app.AppPref->HistoryRows(), qint16(50));
        QCOMPARE(frame->BrowserCount, qint16(1));
        QVERIFY(frame->close());
        QCOMPARE(fx->platform.boxes.size(), 1);
        QCOMPARE(fx->platform.boxes[0].title, u"Meldung"_s);
    }
};

QTEST_MAIN(tst_appinit)
#include "tst_appinit.moc"
