// The Windows-1252 codec against the system's own converter, and the fixed-record
// text fields built on it.

#include "core/codepage.h"
#include "core/fixedrecord.h"

#include <QHash>
#include <QStringDecoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The system's QStringDecoder supplies the expected values for single characters. The long-text
// and field tests then build their references from codepage::encode called on one character at a
// time, so a failure in the single-character tests should be looked at first.
class tst_codepage : public QObject
{
    Q_OBJECT

private:
    // Byte i stands at position i, so an index into the decoded text is also the byte value it
    // came from. The counter is an int because a char could not reach 256 and the loop would not
    // end.
    static QByteArray allBytes()
    {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
        return b;
    }

private Q_SLOTS:
    void decodeMatchesSystemConverter()
    {
        QStringDecoder reference("windows-1252");
        // Qt knows this converter only where it was built with one for the name, so its absence
        // shows here and not as 256 wrong characters.
        QVERIFY(reference.isValid());
        const QString expected = reference.decode(allBytes());
        const QString got = codepage::decode(allBytes());
        // One byte must give one character; the loop below indexes up to 255 and relies on it.
        QCOMPARE(got.size(), 256);
        for (int i = 0; i < 256; ++i)
            QVERIFY2(got[i].unicode() == expected[i].unicode(),
                     qPrintable(u"byte 0x%1"_s.arg(i, 2, 16, QChar(u'0'))));
    }

    void decodeFindsTheHighRangeAnywhere()
    {
        // Long texts are searched in blocks for bytes 0x80..0x9F; one such byte at any
        // place must be decoded.
        for (qsizetype at = 0; at < 40; ++at) {
            QByteArray bytes(40, 'a');
            // 0x80 is the euro sign, U+20AC. Moving it from 0 to 39 tries the start, the inside
            // and the end of a block as well as any remainder behind the last full block.
            bytes[at] = '\x80';
            QString expected(40, u'a');
            expected[at] = QChar(0x20AC);
            QVERIFY2(codepage::decode(bytes) == expected, qPrintable(QString::number(at)));
        }
    }

    void encodeEveryBmpCharacter()
    {
        // The reverse of the reference decoding: what may come out as a real byte.
        QStringDecoder reference("windows-1252");
        const QString decoded = reference.decode(allBytes());
        // Maps a character back to its byte: U+20AC gives 0x80. A character without an entry, such
        // as U+0416, is expected as '?'.
        QHash<char16_t, char> table;
        for (int i = 0; i < 256; ++i)
            table.insert(decoded[i].unicode(), char(i));

        // An int again: a char16_t would wrap from 0xFFFF to 0 and never leave the loop.
        for (int c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(char32_t(c)))
                continue;
            const QChar ch{char16_t(c)};
            const QByteArray got = codepage::encode(QStringView(&ch, 1));
            const char expected = table.value(char16_t(c), '?');
            if (got != QByteArray(1, expected))
                QFAIL(qPrintable(
                    u"U+%1 gave %2"_s.arg(c, 4, 16, QChar(u'0')).arg(QString::fromLatin1(got.toHex()))));
        }
    }

    void encodeEveryBmpCharacterInLongText()
    {
        // Long texts are encoded in blocks; every character, at every place within a
        // block, must come out as it does on its own.
        QString all;
        QByteArray expected;
        for (int c = 0; c <= 0xFFFF; ++c) {
            // Left out because a high half followed by a low one would join into one character,
            // and text and bytes would no longer share an index.
            if (QChar::isSurrogate(char32_t(c)))
                continue;
            // All three tests of encode that start from a QChar pass a view of one unit, so no
            // neighbour can influence the result.
            const QChar ch{char16_t(c)};
            all += ch;
            expected += codepage::encode(QStringView(&ch, 1));
        }
        // Seventeen shifts bring every character to each place of a block of up to 16 characters.
        for (int shift = 0; shift < 17; ++shift) {
            const QString text = QString(shift, u'a') + all;
            const QByteArray got = codepage::encode(text);
            if (got != QByteArray(shift, 'a') + expected) {
                qsizetype at = 0;
                // Finds the first differing byte; the first `shift` bytes are the 'a' padding, so
                // the expected byte lies at `at - shift`.
                while (at < got.size() && got[at] == (at < shift ? 'a' : expected[at - shift]))
                    ++at;
                QFAIL(qPrintable(u"shift %1: differs at U+%2"_s.arg(shift).arg(
                    int(text.at(qMin(at, text.size() - 1)).unicode()), 4, 16, QChar(u'0'))));
            }
        }
    }

    void encodeOutsideCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro and quotes") << u"\u20AC\u201Ex\u201C"_s << QByteArray("\x80\x84x\x93");
        QTest::newRow("cyrillic") << u"a\u0416b"_s << QByteArray("a?b");
        QTest::newRow("emoji is one character") << u"a\U0001F600b"_s << QByteArray("a?b");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void encodeOutsideCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(codepage::encode(text), bytes);
    }

    void textFieldPadsAndCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("padded") << u"Ab"_s << QByteArray("Ab   ");
        QTest::newRow("exact") << u"Abcde"_s << QByteArray("Abcde");
        QTest::newRow("cut") << u"Abcdefg"_s << QByteArray("Abcde");
        QTest::newRow("umlaut is one byte")
            << u"\u00E4\u00F6\u00FC\u00DF"_s << QByteArray("\xE4\xF6\xFC\xDF ");
        // Each emoji is two UTF-16 units but one '?', so the five bytes are two '?' and abc; only
        // d is cut.
        QTest::newRow("emoji counts once") << u"\U0001F600\U0001F600abcd"_s << QByteArray("??abc");
    }
    void textFieldPadsAndCuts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        RecordWriter w;
        w.putText(text, 5);
        QCOMPARE(w.bytes(), field);
    }

    void longTextsCutAtEveryWidth()
    {
        // Long runs of plain ASCII are encoded in blocks; whatever the width, the field
        // must hold exactly the first characters, one byte each, as short texts do.
        const QString text = u"https://www.example.org/pfad/zur/seite?x=1&y=2 \u00C4rger \u20AC "_s +
                             u"\U0001F600 und dann noch ein langer Rest ohne Umlaute am Ende"_s;
        QByteArray reference;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is encoded in one call, since its halves alone would give two '?'
            // instead of one.
            const qsizetype units = text[i].isHighSurrogate() ? 2 : 1;
            reference += codepage::encode(QStringView(text).mid(i, units));
            i += units - 1;
        }
        // Runs from an empty field through every cut to three bytes of padding.
        for (qsizetype width = 0; width <= reference.size() + 3; ++width) {
            RecordWriter w;
            w.putText(text, width);
            const QByteArray expected =
                reference.left(width) + QByteArray(qMax<qsizetype>(0, width - reference.size()), ' ');
            QVERIFY2(w.bytes() == expected, qPrintable(QString::number(width)));
        }
    }

    void readerPastTheEndGivesFill()
    {
        // The literal is split because a and b are hex digits and would otherwise be read as part
        // of the \x7F escape.
        const QByteArray rec("\xFF\x7F"
                             "ab",
                             4);
        RecordReader r(rec, '\0');
        // Low byte first: FF 7F is 0x7FFF.
        QCOMPARE(r.int16(), qint16(0x7FFF));
        // Two bytes are left for a width of four, so the fill supplies the other two; every read
        // after that sees fill alone.
        QCOMPARE(r.text(4), u"ab"_s + QString(2, QChar(0)));
        QCOMPARE(r.int16(), qint16(0));
        QCOMPARE(r.peek(), '\0');
    }

    void trimSpacesOnlySpaces()
    {
        // The tab stops the trimming from the right, so the space before it stays.
        QCOMPARE(fixedrecord::trimSpaces(u"  a b \t "_s), u"a b \t"_s);
        QCOMPARE(fixedrecord::trimSpaces(u"     "_s), QString());
    }
};

QTEST_GUILESS_MAIN(tst_codepage)
#include "tst_codepage.moc"
