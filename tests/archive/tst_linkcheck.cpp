// The address check against small web servers on loopback addresses: every kind of
// answer, the limits on requests at once, cancelling, and what is never sent.

#include "archive/linkcheck.h"
#include "support/localserver.h"
#include "testsite.h"

#include <QAbstractSocket>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs LinkCheck against web servers inside the test process and compares what it reports with
// what the servers saw. In the table test one handler picks the answer from path and method, and
// check() starts the checker, waits for its end and returns the outcomes by entry index. Other
// tests hold answers back to count requests at once, or cancel, delete or misdirect the checker.
// Signals must be connected before start(), and anything that depends on the other end of a
// connection is waited for, because both ends share one event loop.
Site::Answer redirect(int status, const QByteArray& to)
{
    return {status, {{"Location", to}}};
}

// The site every answer of the table comes from.
Site::Answer answerFor(const Site::Request& r)
{
    const QByteArray& p = r.path;
    if (p == "/ok")
        return {};
    if (p == "/301")
        return redirect(301, "/ok");
    if (p == "/302")
        return redirect(302, "/ok");
    if (p == "/308")
        return redirect(308, "/ok");
    if (p == "/301-302")
        return redirect(301, "/302");
    if (p == "/302-301")
        return redirect(302, "/301");
    if (p == "/301-404")
        return redirect(301, "/missing");
    if (p == "/loop")
        return redirect(302, "/loop");
    if (p == "/headrefused")
        return r.method == "HEAD" ? Site::Answer{405} : Site::Answer{};
    // The GET gets its status line and headers but no body, so the check can succeed only if it
    // judges the headers and does not wait for the content.
    if (p == "/headunknown")
        return r.method == "HEAD" ? Site::Answer{501} : Site::Answer{200, {}, Site::Mode::HeadersOnly};
    if (p == "/500")
        return {500};
    if (p == "/503")
        return {503};
    if (p == "/503later")
        return {503, {{"Retry-After", "120"}}};
    if (p == "/429")
        return {429, {{"Retry-After", "Wed, 21 Oct 2037 07:28:00 GMT"}}};
    if (p == "/410")
        return {410};
    // Servers that mishandle HEAD and answer GET properly.
    if (p == "/head400" || p == "/head403" || p == "/head404")
        return r.method == "HEAD" ? Site::Answer{p.right(3).toInt()} : Site::Answer{};
    // The two methods disagree on purpose: the table expects the 403 of the GET, so the 404 to the
    // HEAD must not decide the outcome.
    if (p == "/head404get403")
        return {r.method == "HEAD" ? 404 : 403};
    if (p == "/403")
        return {403};
    // A redirect status without a Location header leaves nothing to follow; the table expects it
    // to be reported as a refusal after a single request.
    if (p == "/nolocation")
        return {302};
    if (p == "/slowbody")
        return {200, {}, Site::Mode::HeadersOnly};
    if (p == "/silent")
        return {200, {}, Site::Mode::Hold};
    // Every path not listed above ends here, which is what makes "/missing" a 404 for HEAD and GET
    // alike.
    return {404};
}

// outcomes[i] belongs to the i-th address passed in. finished stays false if the wait ran out, so
// callers verify it before they trust the outcomes.
struct Run
{
    QList<LinkOutcome> outcomes;
    bool finished = false;
};

// Checks the entries and waits for the end of the check.
Run check(LinkCheck& c, const QStringList& addresses)
{
    Run run;
    QList<LinkCheckEntry> entries;
    for (const QString& a : addresses)
        entries << LinkCheckEntry{u"Ordner"_s, u"Titel"_s, a};
    // The slot below writes by index, so the list needs its full size before the check starts;
    // results may come in any order.
    run.outcomes.resize(entries.size());
    QObject::connect(&c, &LinkCheck::checked, &c,
                     [&run](int i, const LinkOutcome& o) { run.outcomes[i] = o; });
    // Both slots keep a reference to the local run. They are connected before start() so that a
    // result reported early is not missed.
    QObject::connect(&c, &LinkCheck::finished, &c, [&run] { run.finished = true; });
    // The wait below ends after 20 seconds at the latest and its result is dropped on purpose:
    // run.finished tells the caller the same.
    c.start(entries);
    (void)QTest::qWaitFor([&run] { return run.finished; }, 20000);
    // The checker outlives this function but run does not, so the slots that refer to it are cut
    // off before returning.
    c.disconnect(&c);
    return run;
}

} // namespace

class tst_LinkCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The checks go through the system proxy; loopback must never be sent to one.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        QVERIFY(m_dir.isValid());
        // Opening for writing creates the file, and it stays empty: for a local address the rows
        // expect a good result from a file without content.
        QFile f(m_dir.filePath(u"da.html"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Each row names an address, the expected text and new address, the exact sequence of request
    // methods and whether the link counts as dead. Placeholders are needed because ports and the
    // temporary directory are known only at run time.
    void outcomes_data()
    {
        QTest::addColumn<QString>("address"); // "<site>" stands for the test site
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QByteArrayList>("methods"); // requests seen, in order
        QTest::addColumn<bool>("dead");

        const QByteArrayList head{"HEAD"};
        // A HEAD answered with 400, 403, 404, 405, 410 or 501 is asked again with GET, and the
        // second answer counts. For 429, 500 and 503 the rows expect the HEAD alone.
        const QByteArrayList confirmed{"HEAD", "GET"};
        QTest::newRow("200") << u"<site>/ok"_s << u"In Ordnung"_s << QString() << head << false;
        QTest::newRow("301") << u"<site>/301"_s << u"Umgeleitet nach <site>/ok"_s << u"<site>/ok"_s
                             << QByteArrayList{"HEAD", "HEAD"} << false;
        // The redirect is followed, hence two HEADs, but a temporary move gives no new address to
        // take over, so the text is the plain good one.
        QTest::newRow("302 is no move")
            << u"<site>/302"_s << u"In Ordnung"_s << QString() << QByteArrayList{"HEAD", "HEAD"} << false;
        QTest::newRow("308") << u"<site>/308"_s << u"Umgeleitet nach <site>/ok"_s << u"<site>/ok"_s
                             << QByteArrayList{"HEAD", "HEAD"} << false;
        // The new address is the last one reached by permanent steps alone: /301-302 leads
        // permanently to /302, and the temporary step from there to /ok no longer counts.
        QTest::newRow("301 then 302: the permanent part")
            << u"<site>/301-302"_s << u"Umgeleitet nach <site>/302"_s << u"<site>/302"_s
            << QByteArrayList{"HEAD", "HEAD", "HEAD"} << false;
        // The first step is temporary, so the permanent one after it does not count either and the
        // new address stays empty.
        QTest::newRow("302 then 301: nothing permanent")
            << u"<site>/302-301"_s << u"In Ordnung"_s << QString() << QByteArrayList{"HEAD", "HEAD", "HEAD"}
            << false;
        // The confirming GET goes straight to the end of the chain: starting again at /301-404
        // would show up as two GETs. A permanent move to a dead address offers no new address.
        QTest::newRow("301 to a dead end") << u"<site>/301-404"_s << u"Nicht gefunden (404)"_s << QString()
                                           << QByteArrayList{"HEAD", "HEAD", "GET"} << true;
        QTest::newRow("404") << u"<site>/missing"_s << u"Nicht gefunden (404)"_s << QString() << confirmed
                             << true;
        QTest::newRow("410") << u"<site>/410"_s << u"Nicht gefunden (410)"_s << QString() << confirmed
                             << true;
        QTest::newRow("405 for HEAD")
            << u"<site>/headrefused"_s << u"In Ordnung"_s << QString() << confirmed << false;
        QTest::newRow("501 for HEAD, body never sent")
            << u"<site>/headunknown"_s << u"In Ordnung"_s << QString() << confirmed << false;
        QTest::newRow("400 for HEAD")
            << u"<site>/head400"_s << u"In Ordnung"_s << QString() << confirmed << false;
        QTest::newRow("403 for HEAD")
            << u"<site>/head403"_s << u"In Ordnung"_s << QString() << confirmed << false;
        QTest::newRow("404 for HEAD")
            << u"<site>/head404"_s << u"In Ordnung"_s << QString() << confirmed << false;
        QTest::newRow("404 for HEAD, 403 for GET")
            << u"<site>/head404get403"_s << u"Zugriff verweigert (403)"_s << QString() << confirmed << false;
        QTest::newRow("500") << u"<site>/500"_s << u"Serverfehler (500)"_s << QString() << head << false;
        QTest::newRow("503") << u"<site>/503"_s << u"Vorübergehend nicht erreichbar (503)"_s << QString()
                             << head << false;
        QTest::newRow("503, come back later")
            << u"<site>/503later"_s << u"Vorübergehend nicht erreichbar (503)"_s << QString() << head
            << false;
        QTest::newRow("429") << u"<site>/429"_s << u"Vorübergehend nicht erreichbar (429)"_s << QString()
                             << head << false;
        QTest::newRow("403") << u"<site>/403"_s << u"Zugriff verweigert (403)"_s << QString() << confirmed
                             << false;
        QTest::newRow("redirect without target")
            << u"<site>/nolocation"_s << u"Abgewiesen (302)"_s << QString() << head << false;
        // One HEAD for the address itself plus one for each redirect followed; the redirect in the
        // last answer exceeds the limit and ends the check.
        QTest::newRow("redirect loop") << u"<site>/loop"_s << u"Zu viele Umleitungen"_s << QString()
                                       << QByteArrayList(LinkCheck::MaxRedirects + 1, "HEAD") << false;
        QTest::newRow("HEAD answered with a length")
            << u"<site>/slowbody"_s << u"In Ordnung"_s << QString() << head << false;
        // Running out of time does not make a link dead and brings no GET, unlike the closed port
        // in the next row, which counts as dead.
        QTest::newRow("accepts, never answers")
            << u"<site>/silent"_s << u"Keine Antwort (Zeitüberschreitung)"_s << QString() << head << false;
        QTest::newRow("closed port") << u"<closed>"_s << u"Verbindung abgelehnt"_s << QString()
                                     << QByteArrayList() << true;
        QTest::newRow("file present")
            << u"<dir>/da.html"_s << u"In Ordnung"_s << QString() << QByteArrayList() << false;
        QTest::newRow("file missing")
            << u"<dir>/weg.html"_s << u"Datei fehlt"_s << QString() << QByteArrayList() << true;
        // On Unix the directory path starts with a slash, so the filled-in address has the usual
        // three slashes of a file URL.
        QTest::newRow("file URL present")
            << u"file://<dir>/da.html"_s << u"In Ordnung"_s << QString() << QByteArrayList() << false;
        QTest::newRow("file URL missing")
            << u"file://<dir>/weg.html"_s << u"Datei fehlt"_s << QString() << QByteArrayList() << true;
        // The drive letter must not be taken for a URL scheme: that would give "Nicht geprüft", as
        // for ftp and mailto below, and not a missing file.
        QTest::newRow("Windows path")
            << u"C:\\Dokumente\\seite.htm"_s << u"Datei fehlt"_s << QString() << QByteArrayList() << true;
        QTest::newRow("ftp") << u"ftp://127.0.0.1/datei"_s << u"Nicht geprüft"_s << QString()
                             << QByteArrayList() << false;
        QTest::newRow("mailto") << u"mailto:jemand@example.org"_s << u"Nicht geprüft"_s << QString()
                                << QByteArrayList() << false;
        QTest::newRow("empty") << QString() << u"Nicht geprüft"_s << QString() << QByteArrayList() << false;
    }
    // Fills in the placeholders, runs a single address through a new checker and compares outcome,
    // requests and counters. The site is new for each row too, so its request list holds nothing
    // from other rows.
    void outcomes()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QFETCH(QString, newAddress);
        QFETCH(QByteArrayList, methods);
        QFETCH(bool, dead);

        Site site;
        site.handler = answerFor;
        quint16 closedPort = 0;
        {
            // Port 0 lets the system choose a free port. The server closes at the end of this
            // block, so connecting to that port afterwards is refused.
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost, 0));
            closedPort = s.serverPort();
        }
        // Used for the address and for the expected texts, so that both carry the same port and
        // directory. "<site>/ok" becomes the site's base address followed by "/ok".
        auto fill = [&](QString s) {
            s.replace(u"<site>"_s, site.url(QString()));
            s.replace(u"<closed>"_s, u"http://127.0.0.1:"_s + QString::number(closedPort) + u'/');
            s.replace(u"<dir>"_s, m_dir.path());
            return s;
        };

        LinkCheck c;
        // Short where the row waits for the time to run out, ample everywhere else.
        c.setTimeoutMs(text.contains(u"Zeitüberschreitung"_s) ? 400 : 10000);
        const Run run = check(c, {fill(address)});
        QVERIFY(run.finished);
        QCOMPARE(run.outcomes[0].text(), fill(text));
        QCOMPARE(run.outcomes[0].newAddress, fill(newAddress));
        QCOMPARE(run.outcomes[0].isDead(), dead);
        // The whole list is compared, so one request too many fails the row just like a missing
        // one or a wrong order.
        QByteArrayList seen;
        for (const auto& r : site.requests)
            seen << r.method;
        QCOMPARE(seen, methods);
        QCOMPARE(c.requestsRunning(), 0);
        QCOMPARE(c.done(), 1);
    }

    // Everything at once: each entry gets its own answer, whatever the order they come in.
    void mixedCheck()
    {
        Site site;
        site.handler = answerFor;
        const QStringList paths{u"/ok"_s,  u"/missing"_s, u"/301"_s,
                                u"/503"_s, u"/silent"_s,  u"/headrefused"_s};
        QStringList addresses;
        // Six paths repeated five times. Entry 8 has 8 % 6 = 2 and so asks for "/301"; the texts
        // below follow the same order, so texts[2] is its redirect text.
        for (int i = 0; i < 30; ++i)
            addresses << site.url(paths[i % paths.size()]);
        LinkCheck c;
        c.setTimeoutMs(500);
        const Run run = check(c, addresses);
        QVERIFY(run.finished);
        const QStringList texts{u"In Ordnung"_s,
                                u"Nicht gefunden (404)"_s,
                                u"Umgeleitet nach "_s + site.url(u"/ok"_s),
                                u"Vorübergehend nicht erreichbar (503)"_s,
                                u"Keine Antwort (Zeitüberschreitung)"_s,
                                u"In Ordnung"_s};
        for (int i = 0; i < 30; ++i)
            QCOMPARE(run.outcomes[i].text(), texts[i % texts.size()]);
        QCOMPARE(c.done(), 30);
    }

    // At most 8 requests at once and 2 to each host, and both limits are used.
    void limits()
    {
        // The servers are held by pointer, so they stay where they are when the vector grows.
        std::vector<std::unique_ptr<Site>> sites;
        QStringList addresses;
        // Six hosts with two requests each would make 12, more than the 8 allowed in total, so
        // both limits come into play. Every host has its own loopback address because the limit
        // goes by host.
        for (int h = 1; h <= 6; ++h) {
            sites.push_back(std::make_unique<Site>(u"127.0.0.%1"_s.arg(h)));
            QVERIFY2(sites.back()->isListening(), "loopback address not available");
            sites.back()->handler = [](const Site::Request&) {
                return Site::Answer{200, {}, Site::Mode::Hold};
            };
        }
        // The addresses go round the hosts, giving five for each and 30 in all; every host has
        // more waiting than it may serve at once.
        for (int i = 0; i < 5; ++i) {
            for (const auto& s : sites)
                addresses << s->url(u"/seite%1"_s.arg(i));
        }
        LinkCheck c;
        bool finished = false;
        connect(&c, &LinkCheck::finished, this, [&finished] { finished = true; });
        QList<LinkCheckEntry> entries;
        for (const QString& a : addresses)
            entries << LinkCheckEntry{{}, {}, a};
        c.start(entries);
        int peak = 0;
        int peakPerHost = 0;
        auto heldNow = [&sites] {
            int n = 0;
            for (const auto& s : sites)
                n += int(s->held.size());
            return n;
        };
        while (!finished) {
            // Every round waits until each request the checker has under way is held by
            // a server: nothing can end then, so the checker has filled every place it may.
            QTRY_VERIFY(finished || (c.requestsRunning() > 0 && heldNow() == c.requestsRunning()));
            // The wait above also ends when the check finishes. Nothing is held then, so there is
            // nothing left to count or release.
            if (finished)
                break;
            // The counts must be read before releaseHeld() lets the requests go. Without the
            // release no request would be answered and the next round could not begin.
            peak = qMax(peak, heldNow());
            for (const auto& s : sites) {
                peakPerHost = qMax(peakPerHost, int(s->held.size()));
                s->releaseHeld();
            }
        }
        // Equality tests both directions: a higher peak would break the limit, a lower one would
        // mean that allowed places stay unused.
        QCOMPARE(peak, 8);
        QCOMPARE(peakPerHost, 2);
        QCOMPARE(c.done(), int(addresses.size()));
    }

    // A redirect to another host waits there for a place like any request to it.
    void limitsHoldAcrossRedirects()
    {
        Site from(u"127.0.0.1"_s), to(u"127.0.0.2"_s);
        // The address goes into a Location header, so it is needed as bytes; the handler below
        // keeps its own copy.
        const QByteArray target = to.url(u"/ziel"_s).toLatin1();
        from.handler = [target](const Site::Request&) { return Site::Answer{301, {{"Location", target}}}; };
        to.handler = [](const Site::Request&) { return Site::Answer{200, {}, Site::Mode::Hold}; };
        // Even indexes go to the redirecting host, odd ones straight to the target. Both kinds
        // compete for the same two places there.
        QList<LinkCheckEntry> entries;
        for (int i = 0; i < 5; ++i)
            entries << LinkCheckEntry{{}, {}, from.url(u"/%1"_s.arg(i))}
                    << LinkCheckEntry{{}, {}, to.url(u"/%1"_s.arg(i))};
        LinkCheck c;
        QList<LinkOutcome> outcomes(entries.size());
        bool finished = false;
        connect(&c, &LinkCheck::checked, this, [&outcomes](int i, const LinkOutcome& o) { outcomes[i] = o; });
        connect(&c, &LinkCheck::finished, this, [&finished] { finished = true; });
        c.start(entries);
        int peak = 0;
        while (!finished) {
            // Settled: every request under way is held, and the first host's have all
            // been answered or are waiting.
            QTRY_VERIFY(finished || (c.requestsRunning() > 0 && int(to.held.size()) == c.requestsRunning()));
            if (finished)
                break;
            peak = qMax(peak, int(to.held.size()));
            to.releaseHeld();
        }
        // If redirected requests skipped the queue of the new host, more than two would be held
        // there at some point.
        QCOMPARE(peak, 2);
        QCOMPARE(from.requests.size(), 5);
        // Five direct requests and five that arrive by redirect. The first host saw only its own
        // five, so nothing was asked twice.
        QCOMPARE(to.requests.size(), 10);
        for (int i = 0; i < entries.size(); i += 2) {
            QCOMPARE(outcomes[i].text(), u"Umgeleitet nach "_s + QString::fromLatin1(target));
            QCOMPARE(outcomes[i + 1].text(), u"In Ordnung"_s);
        }
    }

    // Time spent waiting for a place at the new host counts: nothing waits for ever.
    void redirectedWaitersRunOut()
    {
        // All six addresses are redirected to a host that holds every request and never releases
        // any. At two places per host some must wait there without a connection, and their time
        // has to run out as well.
        Site from(u"127.0.0.1"_s), to(u"127.0.0.2"_s);
        const QByteArray target = to.url(u"/ziel"_s).toLatin1();
        from.handler = [target](const Site::Request&) { return Site::Answer{301, {{"Location", target}}}; };
        to.handler = [](const Site::Request&) { return Site::Answer{200, {}, Site::Mode::Hold}; };
        QStringList addresses;
        for (int i = 0; i < 6; ++i)
            addresses << from.url(u"/%1"_s.arg(i));
        LinkCheck c;
        c.setTimeoutMs(300);
        const Run run = check(c, addresses);
        QVERIFY(run.finished);
        for (const LinkOutcome& o : run.outcomes)
            QCOMPARE(o.text(), u"Keine Antwort (Zeitüberschreitung)"_s);
        QCOMPARE(c.requestsRunning(), 0);
        // The checker is done by now, but the server notices the closed connections only when the
        // event loop runs, hence the waiting comparison.
        QTRY_COMPARE(to.open(), 0);
    }

    // Cancelling in the middle aborts every request: the servers see every connection
    // closed, no reply is left and nothing is reported afterwards.
    void cancelLeavesNothingRunning()
    {
        Site a(u"127.0.0.1"_s), b(u"127.0.0.2"_s);
        a.handler = b.handler = [](const Site::Request&) { return Site::Answer{200, {}, Site::Mode::Hold}; };
        QList<LinkCheckEntry> entries;
        // Ten addresses for each of the two hosts. With two places per host, four connections are
        // open once the check has settled.
        for (int i = 0; i < 20; ++i)
            entries << LinkCheckEntry{{}, {}, (i % 2 ? a : b).url(u"/%1"_s.arg(i))};
        entries << LinkCheckEntry{{}, {}, m_dir.filePath(u"da.html"_s)};
        // On the heap because the test deletes the checker itself in the middle of a check.
        auto* c = new LinkCheck;
        QSignalSpy checked(c, &LinkCheck::checked);
        QSignalSpy finished(c, &LinkCheck::finished);
        c->start(entries);
        QTRY_COMPARE(a.open() + b.open(), 4);
        // The file is the last entry and is reported all the same, while the web requests before
        // it are still held: local files do not wait for a place.
        QCOMPARE(checked.count(), 1); // the local file only
        c->cancel();
        QVERIFY(!c->isRunning());
        // Checked without waiting: cancel() must bring the count to zero before it returns. Only
        // the sockets and reply objects below may take a few turns of the event loop to go.
        QCOMPARE(c->requestsRunning(), 0);
        QTRY_COMPARE(a.open() + b.open(), 0);
        QTRY_VERIFY(c->findChildren<QNetworkReply*>().isEmpty());
        QTRY_VERIFY(c->findChildren<QAbstractSocket*>().isEmpty());
        // Gives late signals time to arrive; without the pause the two counts below could pass too
        // early. A cancelled check does not emit finished.
        QTest::qWait(50);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(finished.count(), 0);

        // A new check after the cancelled one, and deleting a running checker.
        c->start(entries.mid(0, 4));
        // Entries 0 to 3 are two for each host, so all four start at once and none is waiting when
        // the checker is deleted.
        QTRY_COMPARE(a.open() + b.open(), 4);
        delete c;
        QTRY_COMPARE(a.open() + b.open(), 0);
    }

    // A server that misbehaves holds up only its own addresses, each until its own time
    // runs out; the others are answered as ever, and once the check has ended no
    // connection is left open and nothing of it runs.
    void hostileServers_data()
    {
        QTest::addColumn<HostileSite::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("endless headers") << HostileSite::Kind::EndlessHeaders << u"Ungültige Antwort"_s;
        QTest::newRow("one byte at a time")
            << HostileSite::Kind::Drip << u"Keine Antwort (Zeitüberschreitung)"_s;
        QTest::newRow("endless redirects")
            << HostileSite::Kind::EndlessRedirects << u"Zu viele Umleitungen"_s;
        QTest::newRow("huge body") << HostileSite::Kind::HugeBody << u"In Ordnung"_s;
    }
    void hostileServers()
    {
        QFETCH(HostileSite::Kind, kind);
        QFETCH(QString, text);
        // The hostile server has a loopback address of its own, so its requests do not use up the
        // two places of the good host.
        HostileSite hostile(kind, u"127.0.0.3"_s, 100);
        Site good(u"127.0.0.1"_s);
        good.handler = answerFor;
        QStringList addresses;
        // Each round adds three addresses: hostile, good and missing. The checks below therefore
        // go in steps of three, with round 1 at indexes 3, 4 and 5.
        for (int i = 0; i < 4; ++i)
            addresses << hostile.url(u"/%1"_s.arg(i)) << good.url(u"/ok"_s) << good.url(u"/missing"_s);
        LinkCheck c;
        c.setTimeoutMs(1500);
        const Run run = check(c, addresses);
        QVERIFY(run.finished);
        for (int i = 0; i < addresses.size(); i += 3) {
            QCOMPARE(run.outcomes[i].text(), text);
            QCOMPARE(run.outcomes[i + 1].text(), u"In Ordnung"_s);
            QCOMPARE(run.outcomes[i + 2].text(), u"Nicht gefunden (404)"_s);
        }
        QCOMPARE(c.requestsRunning(), 0);
        QTRY_VERIFY(c.findChildren<QAbstractSocket*>().isEmpty());
        QTRY_COMPARE(hostile.open(), 0);
    }

    // Through the proxy the environment names, a plain http address is asked of the proxy
    // by its whole address.
    void askedThroughAProxy()
    {
        Site proxy;
        proxy.handler = [](const Site::Request& r) {
            // A proxy gets the whole address in the request line where a web server gets only the
            // path. The part after "#" must not be sent; any other form gets a 404 and fails the
            // test.
            return r.path == "http://seite.test/da?x=1" ? Site::Answer{} : Site::Answer{404};
        };
        // The name ends in .test, a domain reserved for testing, so a good answer can come only
        // through this proxy.
        qputenv("http_proxy", proxy.url(QString()).toLatin1());
        LinkCheck c;
        const Run run = check(c, {u"http://seite.test/da?x=1#oben"_s});
        // Removed before the first check, because a failing QVERIFY returns at once and would
        // leave the proxy set for the tests that follow.
        qunsetenv("http_proxy");
        QVERIFY(run.finished);
        QCOMPARE(run.outcomes[0].text(), u"In Ordnung"_s);
        QCOMPARE(proxy.requests.size(), 1);
        QCOMPARE(proxy.requests[0].method, QByteArray("HEAD"));
        // The Host header has to name the site asked for, not the proxy that the connection goes
        // to.
        QVERIFY2(proxy.requests[0].head.contains("\r\nHost: seite.test\r\n"),
                 proxy.requests[0].head.constData());
    }

    // An https server whose certificate nobody vouches for is no answer to trust.
    void untrustedCertificate()
    {
        if (!LocalServer::canMakeCertificates())
            QSKIP("openssl is not installed");
        LocalServer server;
        QVERIFY(server.serveSelfSigned());
        QVERIFY(server.start());
        LinkCheck c;
        const Run run = check(c, {server.url(u"/"_s)});
        QVERIFY(run.finished);
        QCOMPARE(run.outcomes[0].text(), u"Sichere Verbindung gescheitert"_s);
        // A failed handshake still means that a server is there, so the link must not be marked
        // dead.
        QVERIFY(!run.outcomes[0].isDead());
        // The connection fails while it is being secured, before any HTTP request is sent over it.
        QVERIFY(server.requests.isEmpty());
    }

    // No cookie the server set and no password of the address is ever sent back.
    void sendsNoCookiesOrCredentials()
    {
        Site site;
        // The first answer sets a cookie valid for the whole site and leads on to a page that asks
        // for Basic credentials, so a client that keeps either would send it with the next
        // request.
        site.handler = [](const Site::Request& r) {
            if (r.path == "/login")
                return Site::Answer{302, {{"Set-Cookie", "sitzung=geheim; Path=/"}, {"Location", "/privat"}}};
            if (r.path == "/privat")
                return Site::Answer{401, {{"WWW-Authenticate", "Basic realm=\"x\""}}};
            return Site::Answer{};
        };
        QString withPassword = site.url(u"/privat"_s);
        withPassword.replace(u"http://"_s, u"http://nutzer:kennwort@"_s);
        LinkCheck c;
        const Run run = check(c, {site.url(u"/login"_s), withPassword});
        QVERIFY(run.finished);
        QCOMPARE(run.outcomes[0].text(), u"Zugriff verweigert (401)"_s);
        QCOMPARE(run.outcomes[1].text(), u"Zugriff verweigert (401)"_s);
        // "/login", "/privat" after the redirect and "/privat" asked directly. A fourth request
        // would mean that a 401 was answered with another try.
        QCOMPARE(site.requests.size(), 3);
        for (const auto& r : site.requests) {
            // Header names are case-insensitive, so the search runs on a lower-case copy while the
            // failure message shows the original head.
            const QByteArray head = r.head.toLower();
            QVERIFY2(!head.contains("cookie:"), r.head.constData());
            QVERIFY2(!head.contains("authorization:"), r.head.constData());
        }
    }

private:
    // Shared by all tests and removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// No widgets are used, so an application object without a GUI is enough; it supplies the event
// loop that sockets and timers need.
QTEST_GUILESS_MAIN(tst_LinkCheck)
#include "tst_linkcheck.moc"
