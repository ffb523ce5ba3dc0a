// The hand-off wire format and the title search, without sockets.

#include "app/handoffprotocol.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace HandoffProtocol;

// Exercises the framing of messages, the two payload formats carried in them and the search for a
// running frame by its title, all as plain functions on bytes and strings. Reader takes bytes in
// pieces of any size and reports whether a message is incomplete, complete or malformed; encode
// produces what it reads. Launch data and caption lists are payloads with their own pair of
// encoder and decoder. Many rows spell out the bytes by hand, so a change made alike on both sides
// of a pair still fails.
class tst_handoffprotocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleSearch_data();
    void titleSearch();
    void reader_data();
    void reader();
    void readerByteByByte();
    void readerTakesOneMessage();
    void launch_data();
    void launch();
    void captions_data();
    void captions();
    void socketNames();
};

void tst_handoffprotocol::titleSearch_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("found");  // FindAppWindow("Tamarex 5.3.5")
    QTest::addColumn<bool>("handOff");   // exact match of what was found
    QTest::addColumn<bool>("exactOnly"); // exact match of the title itself

    const QString t = u"Tamarex 5.3.5"_s;
    // The caption comes to 13 + 4 + 300 + 1 = 318 characters, more than 254, and must be found and
    // returned whole.
    const QString longTitle = t + u" - ["_s + QString(300, u'x') + u"]"_s;
    QTest::newRow("plain frame") << QStringList{t} << t << true << true;
    QTest::newRow("maximised child") << QStringList{t + u" - [Startseite]"_s} << t + u" - [Startseite]"_s
                                     << true << false;
    QTest::newRow("caption beyond 254 characters") << QStringList{longTitle} << longTitle << true << false;
    // A page title of a mebibyte and more: the frame sends its caption cut, and the
    // search over it still finds the frame and hands off to it.
    const QString huge = t + u" - ["_s + QString(350000, QChar(0x20AC)) + u"]"_s;
    QTest::newRow("caption of a huge title") << QStringList{huge} << huge.left(MaxCaption) << true << false;
    // The length is 13 + (MaxCaption - 14) + 2, one more than the limit. A cut at MaxCaption would
    // fall between the two halves of the last character, so it has to come one unit earlier.
    const QString pairAtCut = t + QString(MaxCaption - t.size() - 1, u'x') + u"\U0001F600"_s;
    QTest::newRow("pair at the cut stays whole")
        << QStringList{pairAtCut} << pairAtCut.left(MaxCaption - 1) << true << false;
    // A caption that already has the full length must not lose anything when it is cut again.
    QTest::newRow("cut caption equals the frame's")
        << QStringList{huge.left(MaxCaption)} << huge.left(MaxCaption) << true << false;
    // A caption matches when it begins with the title, and the first in the list wins even though
    // an exact one follows. The exact title is in the list too, hence both flags are true.
    QTest::newRow("first match wins")
        << QStringList{u"Notizen"_s, t + u"-Handbuch"_s, t} << t + u"-Handbuch"_s << true << true;
    // With no match the search returns the title it was asked for. That is why the second step, an
    // exact comparison, is needed to tell a find from a miss.
    QTest::newRow("case matters") << QStringList{u"tamarex 5.3.5"_s} << t << false << false;
    QTest::newRow("shorter than the prefix") << QStringList{u"Tamarex 5.3"_s} << t << false << false;
    QTest::newRow("own frame during start-up") << QStringList{u"---"_s} << t << false << false;
    QTest::newRow("nobody") << QStringList{} << t << false << false;
}

void tst_handoffprotocol::titleSearch()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, found);
    QFETCH(bool, handOff);
    QFETCH(bool, exactOnly);
    const QString t = u"Tamarex 5.3.5"_s;
    const QString title = FindAppWindow(t, captions);
    QCOMPARE(title, found);
    // Both calls work on the same list: a title found by its beginning must be found again
    // exactly, even when it was cut on the way.
    QCOMPARE(findWindowExact(title, captions), handOff);
    QCOMPARE(findWindowExact(t, captions), exactOnly);
}

namespace {
// Builds the ten bytes in front of a payload: four of magic, one each for version and kind, and
// four for the length. The values are taken as given, so rows can make headers that do not fit the
// format.
QByteArray header(const char* magic, char version, char kind, quint32 length)
{
    QByteArray b(magic, 4);
    b.append(version).append(kind);
    // The length goes out with its highest byte first, so 3 becomes 0, 0, 0, 3 on every machine.
    b.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return b;
}
} // namespace

void tst_handoffprotocol::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");

    const auto complete = int(Reader::Status::Complete);
    const auto malformed = int(Reader::Status::Malformed);
    const auto incomplete = int(Reader::Status::Incomplete);
    QTest::newRow("open") << header("TMRX", 1, 'O', 3) + "a\nb" << complete << QByteArray("a\nb");
    // The length is given because the payload holds a zero byte, at which a plain string constant
    // would end after the x.
    QTest::newRow("encoded") << encode(Kind::Open, QByteArray("x\0y", 3)) << complete
                             << QByteArray("x\0y", 3);
    // With a length of zero the message is complete as soon as the header is, without waiting for
    // further bytes.
    QTest::newRow("empty payload") << header("TMRX", 1, 'R', 0) << complete << QByteArray();
    QTest::newRow("refused") << header("TMRX", 1, 'X', 0) << complete << QByteArray();
    // One wrong byte is enough: the reader must not wait for a full header before it rejects the
    // sender.
    QTest::newRow("garbage first byte") << QByteArray("G") << malformed << QByteArray();
    QTest::newRow("http request") << QByteArray("GET / HTTP/1.0\r\n\r\n") << malformed << QByteArray();
    QTest::newRow("other version") << header("TMRX", 2, 'O', 0) << malformed << QByteArray();
    QTest::newRow("unknown kind") << header("TMRX", 1, 'Z', 0) << malformed << QByteArray();
    // Rejected on the header alone, before any payload has come, so an excessive length never
    // leads to waiting for that much data. The row below shows that MaxPayload itself is allowed.
    QTest::newRow("over the limit") << header("TMRX", 1, 'O', MaxPayload + 1) << malformed << QByteArray();
    QTest::newRow("at the limit, half sent")
        << header("TMRX", 1, 'O', MaxPayload) + "abc" << incomplete << QByteArray();
    QTest::newRow("half a header") << QByteArray("TMRX\x01") << incomplete << QByteArray();
}

void tst_handoffprotocol::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);
    Reader r;
    QCOMPARE(int(r.feed(bytes)), status);
    if (status == int(Reader::Status::Complete))
        QCOMPARE(r.payload(), payload);
}

void tst_handoffprotocol::readerByteByByte()
{
    // In UTF-8 the last two characters take 2 and 3 bytes, so the payload has 100,005 bytes and
    // the message 100,015. Fed singly, the pieces also split these characters.
    const QString address = QString(100000, u'a') + u"ä€"_s;
    const QByteArray msg = encode(Kind::Open, address.toUtf8());
    Reader r;
    // The loop stops one byte short; only the last byte, fed below, may complete the message.
    for (qsizetype i = 0; i + 1 < msg.size(); ++i)
        QCOMPARE(r.feed(msg.mid(i, 1)), Reader::Status::Incomplete);
    QCOMPARE(r.feed(msg.right(1)), Reader::Status::Complete);
    QCOMPARE(r.kind(), Kind::Open);
    QCOMPARE(decodeText(r.payload()), std::optional<QString>(address));
}

void tst_handoffprotocol::readerTakesOneMessage()
{
    // A flood on one connection: the first message counts, the rest is ignored.
    QByteArray flood;
    for (int i = 0; i < 20; ++i)
        flood += encode(Kind::Open, QByteArray::number(i));
    Reader r;
    QCOMPARE(r.feed(flood), Reader::Status::Complete);
    QCOMPARE(r.payload(), QByteArray("0"));
    // A reader that is complete stays so: a later message of another kind changes neither the
    // status nor the payload.
    QCOMPARE(r.feed(encode(Kind::Raise)), Reader::Status::Complete);
    QCOMPARE(r.payload(), QByteArray("0"));

    QVERIFY(!decodeText(QByteArray("\xff\xfe", 2)));
    // The byte C3 opens a two-byte character whose second byte is missing, so text cut in the
    // middle of a character is refused rather than repaired.
    QVERIFY(!decodeText(QByteArray("abc\xc3", 4)));
}

// A start from a launcher: the bytes as the header describes them.
void tst_handoffprotocol::launch_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("startupId");
    QTest::addColumn<QString>("activationToken");
    QTest::addColumn<QString>("address");

    // The four length bytes say 11, the size of tamarex_T42, and make 15 bytes with it. Zero bytes
    // need the explicit size here too.
    const QByteArray id("\0\0\0\x0btamarex_T42", 15);
    const QByteArray noToken("\0\0\0\0", 4);
    // The address has no length in front; it is whatever remains after the two tokens, and may be
    // empty.
    QTest::newRow("X11, an address") << id + noToken + "http://x/ä" << true << u"tamarex_T42"_s << QString()
                                     << u"http://x/ä"_s;
    // The literal is split after \x03 because a, b and c are hex digits and would otherwise be
    // read as part of the escape.
    QTest::newRow("Wayland, no address") << noToken + QByteArray("\0\0\0\x03"
                                                                 "abc",
                                                                 7)
                                         << true << QString() << u"abc"_s << QString();
    QTest::newRow("nothing at all") << noToken + noToken << true << QString() << QString() << QString();
    QTest::newRow("no second token") << id << false << QString() << QString() << QString();
    // The first length claims 32 bytes where only 7 follow, so decoding must fail instead of
    // reading past the end.
    QTest::newRow("a length beyond the end") << QByteArray("\0\0\0\x20"
                                                           "abc",
                                                           7) +
                                                    noToken
                                             << false << QString() << QString() << QString();
    QTest::newRow("half a length") << QByteArray("\0\0", 2) << false << QString() << QString() << QString();
    QTest::newRow("a token that is no UTF-8")
        << QByteArray("\0\0\0\x01\xff", 5) + noToken << false << QString() << QString() << QString();
    QTest::newRow("an address that is no UTF-8")
        << noToken + noToken + "\xc3" << false << QString() << QString() << QString();
}

void tst_handoffprotocol::launch()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(QString, startupId);
    QFETCH(QString, activationToken);
    QFETCH(QString, address);
    const std::optional<HandoffProtocol::Launch> decoded = HandoffProtocol::decodeLaunch(payload);
    QCOMPARE(decoded.has_value(), valid);
    if (!valid)
        return;
    const HandoffProtocol::Launch expected{startupId, activationToken, address};
    QVERIFY(*decoded == expected);
    // Encoding the expected values must give back the very same bytes, which ties the encoder to
    // the layout written out in the rows.
    QCOMPARE(HandoffProtocol::encodeLaunch(expected), payload);
    // It travels as a request of its own kind, which a reader takes whole.
    Reader r;
    QCOMPARE(r.feed(encode(Kind::Launched, payload)), Reader::Status::Complete);
    QCOMPARE(r.kind(), Kind::Launched);
}

void tst_handoffprotocol::captions_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("captions");

    // Umlaut, empty caption, newline and zero character all survive, because each caption travels
    // with its length and no character serves as a separator.
    const QStringList odd{u"Tamarex 5.3.5 - [Über uns]"_s, QString(), u"a\nb"_s + QChar(0) + u"c"_s};
    QTest::newRow("round trip") << encodeCaptions(odd) << true << odd;
    QTest::newRow("none") << encodeCaptions({}) << true << QStringList{};
    QByteArray tooMany = encodeCaptions({u"x"_s});
    // Index 3 is the low byte of the leading count, so the list now claims two captions while the
    // data holds one.
    tooMany[3] = 2;
    QTest::newRow("count beyond the data") << tooMany << false << QStringList{};
    QTest::newRow("length beyond the data") << QByteArray("\0\0\0\1\0\0\0\x09"
                                                          "abc",
                                                          11)
                                            << false << QStringList{};
    // All bytes have to be used up; a valid list with one byte more is refused as a whole.
    QTest::newRow("trailing bytes") << encodeCaptions({u"x"_s}) + "!" << false << QStringList{};
    QTest::newRow("bad utf-8") << QByteArray("\0\0\0\1\0\0\0\1\xff", 9) << false << QStringList{};
    QTest::newRow("too short") << QByteArray("\0\0", 2) << false << QStringList{};
    // A title of 350,000 three-byte characters is more than a payload may hold; its
    // caption travels cut and fits.
    const QString huge(350000, QChar(0x20AC));
    const QByteArray sent = encodeCaptions({huge});
    QTest::newRow("huge caption travels cut") << sent << true << QStringList{huge.left(MaxCaption)};
    // The length bytes 13 88 are 5000 in decimal. The decoder does the cutting itself and does not
    // rely on the sender having kept to MaxCaption.
    QTest::newRow("huge caption from a peer is cut")
        << QByteArray("\0\0\0\1\0\0\x13\x88", 8) + QByteArray(5000, 'y') << true
        << QStringList{QString(MaxCaption, u'y')};
}

void tst_handoffprotocol::captions()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(QStringList, captions);
    const std::optional<QStringList> got = decodeCaptions(payload);
    QCOMPARE(bool(got), valid);
    if (valid)
        QCOMPARE(*got, captions);
    // Checked for refused payloads as well; the one that matters is the huge caption, which fits
    // only because it was cut before encoding.
    QVERIFY(quint32(payload.size()) <= MaxPayload);
}

void tst_handoffprotocol::socketNames()
{
    const QString t = u"Tamarex 5.3.5"_s;
    const QString base = socketName(t, u"/opt/tamarex"_s, 1000);
    // Different spellings of one folder must give one name, or two starts of the same program
    // would not find each other. Another folder, user or version, as below, must give another
    // name.
    QCOMPARE(socketName(t, u"/opt/tamarex/"_s, 1000), base);
    QCOMPARE(socketName(t, u"/opt/./tamarex"_s, 1000), base);
    QVERIFY(socketName(t, u"/opt/tamarex2"_s, 1000) != base);
    QVERIFY(socketName(t, u"/opt/tamarex"_s, 1001) != base);
    QVERIFY(socketName(u"Tamarex 5.3.6"_s, u"/opt/tamarex"_s, 1000) != base);
    // Room for the runtime folder within the 107 bytes of a socket path.
    QVERIFY(base.size() < 48);
    // A slash would make the name point into a further folder instead of naming a socket within
    // the runtime folder.
    QVERIFY(!base.contains(u'/'));
}

// The guiless form creates only a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_handoffprotocol)
#include "tst_handoffprotocol.moc"
