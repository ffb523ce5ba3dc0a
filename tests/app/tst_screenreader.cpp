// What a screen reader is told through the accessibility bus: the frame's status text
// is read as the text itself, and every change is announced as it happens.

#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "support/framefixture.h"

#include <QAccessible>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The announcements about one object, as "event:name" with the name read at the time.
struct Announcements
{
    static inline QObject* watched = nullptr;
    static inline QStringList heard;
    static void handler(QAccessibleEvent* e)
    {
        if (e->object() != watched)
            return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(watched);
        const QString name = iface ? iface->text(QAccessible::Name) : u"<none>"_s;
        if (e->type() == QAccessible::NameChanged)
            heard << u"name:"_s + name;
        else if (e->type() == QAccessible::ValueChanged || e->type() == QAccessible::TextUpdated)
            heard << u"text:"_s + name;
    }
};

} // namespace

class tst_screenreader : public FrameTest<MDIForm1>
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The bridge comes up once the toolkit has found the accessibility bus.
        QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bus (run under tests/support/a11y-bus)");
    }
    void init() { fresh(QSize(1000, 700)); }
    void cleanup()
    {
        QAccessible::installUpdateHandler(nullptr);
        Announcements::watched = nullptr;
        drop();
    }

    // Loading, a hovered link, the load's end, a zoom step, the window closing: each is
    // heard once, as the text a user sees; the panel is found by its objectName.
    void statusTextIsAnnounced()
    {
        auto* panel = frame->StatusBar1()->findChild<QLabel*>(u"Panel3"_s);
        QVERIFY(panel);
        Announcements::watched = panel;
        Announcements::heard.clear();
        QAccessible::installUpdateHandler(&Announcements::handler);
        frmBrowser* w = frame->CreateBrowser(u"http://a/"_s);
        auto* v = static_cast<FakeWebView*>(w->brwWebBrowser());
        v->hover(u"http://a/zoom.html"_s);
        v->hover(u"http://a/zoom.html"_s); // the same text again is no news
        v->finishPending(u"Seite"_s);
        frame->setStatusText(u"Zoom: 125 %"_s);
        QVERIFY(w->close());
        QCOMPARE(Announcements::heard,
                 (QStringList{u"name:Lade http://a/ ..."_s, u"name:http://a/zoom.html"_s, u"name:Fertig"_s,
                              u"name:Zoom: 125 %"_s, u"name:"_s}));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(iface);
        frame->setStatusText(u"Die Seite wurde gedruckt."_s);
        QCOMPARE(iface->text(QAccessible::Name), u"Die Seite wurde gedruckt."_s);
        QCOMPARE(iface->text(QAccessible::Description), u"Statustext"_s);
    }
};

QTEST_MAIN(tst_screenreader)
#include "tst_screenreader.moc"
