// What a screen reader is told through the accessibility bus: the frame's status text
// is read as the text itself, and every change is announced as it happens. The test
// listens where a screen reader does: a client of its own on the accessibility bus that
// registers for the events with the bus's registry, hears them on the bus and reads
// each object's name and description back over the bus.

#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "support/framefixture.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A screen reader's ear: every name change announced on the bus, with the object's name
// and description as read over the bus when the announcement came.
class BusListener : public QObject
{
    Q_OBJECT
public:
    struct Heard
    {
        QString name;
        QString description;
        int answers = 0; // of the two readings
    };

    ~BusListener() override
    {
        if (m_bus) {
            m_bus->disconnect(QString(), QString(), kEvents, u"PropertyChange"_s, this,
                              SLOT(propertyChanged(QDBusMessage)));
            QDBusConnection::disconnectFromBus(m_bus->name());
        }
    }

    // Connects to the accessibility bus the session bus names and asks its registry for
    // the announcements, as an assistive technology starting up does. Empty on success,
    // else what failed.
    QString start()
    {
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        if (!address.isValid())
            return u"no accessibility bus: "_s + address.error().message();
        m_bus = QDBusConnection::connectToBus(address.value(), u"tst_screenreader-listener"_s);
        if (!m_bus->isConnected())
            return u"cannot connect to "_s + address.value();
        if (!m_bus->connect(QString(), QString(), kEvents, u"PropertyChange"_s, this,
                            SLOT(propertyChanged(QDBusMessage))))
            return u"cannot listen: "_s + m_bus->lastError().message();
        QDBusMessage reg =
            QDBusMessage::createMethodCall(u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/registry"_s,
                                           u"org.a11y.atspi.Registry"_s, u"RegisterEvent"_s);
        reg << u"object:property-change:accessible-name"_s << QStringList() << QString();
        const QDBusMessage answer = m_bus->call(reg);
        if (answer.type() != QDBusMessage::ReplyMessage)
            return u"the registry refused: "_s + answer.errorMessage();
        return {};
    }

    // What was heard, each announcement fully read.
    bool settled() const
    {
        for (const Heard& h : heard) {
            if (h.answers < 2)
                return false;
        }
        return true;
    }
    // The names announced for the objects with this description, in order.
    QStringList namesOf(const QString& description) const
    {
        QStringList out;
        for (const Heard& h : heard) {
            if (h.description == description)
                out << h.name;
        }
        return out;
    }

    QList<Heard> heard;

private Q_SLOTS:
    void propertyChanged(const QDBusMessage& event)
    {
        if (event.arguments().value(0).toString() != u"accessible-name"_s)
            return;
        const qsizetype at = heard.size();
        heard.append(Heard{});
        for (const QString& property : {u"Name"_s, u"Description"_s}) {
            QDBusMessage get = QDBusMessage::createMethodCall(event.service(), event.path(),
                                                              u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
            get << u"org.a11y.atspi.Accessible"_s << property;
            auto* watch = new QDBusPendingCallWatcher(m_bus->asyncCall(get), this);
            connect(watch, &QDBusPendingCallWatcher::finished, this,
                    [this, at, property](QDBusPendingCallWatcher* w) {
                        const QDBusPendingReply<QDBusVariant> reply = *w;
                        const QString value =
                            reply.isValid() ? reply.value().variant().toString() : u"<unread>"_s;
                        if (at >= heard.size())
                            return; // heard before the list was cleared
                        Heard& h = heard[at];
                        (property == u"Name"_s ? h.name : h.description) = value;
                        ++h.answers;
                        w->deleteLater();
                    });
        }
    }

private:
    static inline const QString kEvents = u"org.a11y.atspi.Event.Object"_s;
    std::optional<QDBusConnection> m_bus;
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
    void cleanup() { drop(); }

    // Loading, a hovered link, the load's end, a zoom step, the window closing: each is
    // heard once, as the text a user sees, from the panel described as the status text.
    void statusTextIsAnnounced()
    {
        BusListener reader;
        const QString failed = reader.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QString status = u"Statustext"_s;
        // The program learns of the listener through the registry in its own time:
        // until then its announcements go nowhere, so it is told again until one is heard.
        bool heard = false;
        for (int n = 1; !heard && n <= 40; ++n) {
            const QString ready = u"Bereit %1"_s.arg(n);
            frame->setStatusText(ready);
            heard = QTest::qWaitFor(
                [&] { return reader.settled() && reader.namesOf(status).contains(ready); }, 500);
        }
        QVERIFY2(heard, "the status text is never heard on the accessibility bus");
        reader.heard.clear(); // everything sent before has been read

        QStringList expected;
        const auto caughtUp = [&] {
            return reader.settled() && reader.namesOf(status).size() >= expected.size();
        };
        frmBrowser* w = frame->CreateBrowser(u"http://a/"_s);
        expected << u"Lade http://a/ ..."_s;
        QTRY_VERIFY(caughtUp());
        auto* v = static_cast<FakeWebView*>(w->brwWebBrowser());
        v->hover(u"http://a/zoom.html"_s);
        expected << u"http://a/zoom.html"_s;
        QTRY_VERIFY(caughtUp());
        v->hover(u"http://a/zoom.html"_s); // the same text again is no news
        v->finishPending(u"Seite"_s);
        expected << u"Fertig"_s;
        QTRY_VERIFY(caughtUp());
        frame->setStatusText(u"Zoom: 125 %"_s);
        expected << u"Zoom: 125 %"_s;
        QTRY_VERIFY(caughtUp());
        QVERIFY(w->close());
        expected << QString();
        QTRY_VERIFY(caughtUp());
        frame->setStatusText(u"Die Seite wurde gedruckt."_s);
        expected << u"Die Seite wurde gedruckt."_s;
        QTRY_VERIFY(caughtUp());
        QCOMPARE(reader.namesOf(status), expected);
    }
};

QTEST_MAIN(tst_screenreader)
#include "tst_screenreader.moc"
