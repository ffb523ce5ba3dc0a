/*
 * Turns hand-off requests and answers into framed bytes and back, without touching a socket. The
 * sender builds a payload (plain UTF-8, encodeLaunch or encodeCaptions) and encode puts the header
 * before it. The receiver feeds bytes to a Reader as they arrive until its status leaves
 * Incomplete, then picks the decoder by kind. A decoder gives a whole result or nothing. The
 * caption searches and the socket name are plain functions of their arguments.
 */
#include "app/handoffprotocol.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace HandoffProtocol {

namespace {
constexpr char Magic[4] = {'T', 'M', 'R', 'X'};
constexpr quint8 Version = 1;

bool knownKind(quint8 k)
{
    // A new kind must be listed here too, or Reader::feed reports its messages as Malformed.
    switch (Kind(k)) {
    case Kind::Captions:
    case Kind::Open:
    case Kind::Raise:
    case Kind::Launched:
    case Kind::CaptionList:
    case Kind::Done:
    case Kind::Refused:
        return true;
    }
    return false;
}

void appendU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

quint32 readU32(const char* p)
{
    return qFromBigEndian<quint32>(p);
}
} // namespace

QByteArray encode(Kind kind, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(HeaderSize + payload.size());
    out.append(Magic, 4);
    out.append(char(Version));
    out.append(char(kind));
    // The size is not checked here: request() refuses anything above MaxPayload beforehand, which
    // a Reader would call Malformed.
    appendU32(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

Reader::Status Reader::feed(const QByteArray& bytes)
{
    // Complete and Malformed are final, so one Reader takes one message and ignores later bytes.
    if (m_status != Status::Incomplete)
        return m_status;
    m_buffer.append(bytes);
    m_status = check();
    return m_status;
}

Reader::Status Reader::check()
{
    // Judge the header as soon as each part of it is there, so garbage is dropped
    // without waiting for ten bytes that may never come.
    const qsizetype have = m_buffer.size();
    // A partial prefix passes for now: "TM" waits for more, "TX" fails at its second byte.
    for (qsizetype i = 0; i < qMin<qsizetype>(have, 4); ++i) {
        if (m_buffer[i] != Magic[i])
            return Status::Malformed;
    }
    if (have > 4 && quint8(m_buffer[4]) != Version)
        return Status::Malformed;
    if (have > 5 && !knownKind(quint8(m_buffer[5])))
        return Status::Malformed;
    if (have < HeaderSize)
        return Status::Incomplete;
    const quint32 length = readU32(m_buffer.constData() + 6);
    // Checked before waiting for the payload, so an oversized announcement is refused without
    // being buffered.
    if (length > MaxPayload)
        return Status::Malformed;
    if (have < HeaderSize + qsizetype(length))
        return Status::Incomplete;
    m_kind = Kind(quint8(m_buffer[5]));
    m_payload = m_buffer.mid(HeaderSize, length);
    m_buffer.clear();
    return Status::Complete;
}

std::optional<QString> decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs on assignment to QString; hasError() means something only after it.
    // Being stateless, the decoder also counts a sequence cut off at the end as an error.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString boundedCaption(const QString& caption)
{
    if (caption.size() <= MaxCaption)
        return caption;
    qsizetype cut = MaxCaption;
    // A surrogate pair across the limit is left out whole, making the result one unit shorter than
    // MaxCaption.
    if (caption.at(cut - 1).isHighSurrogate() && caption.at(cut).isLowSurrogate())
        --cut;
    return caption.left(cut);
}

QByteArray encodeCaptions(const QStringList& captions)
{
    QByteArray out;
    // The count comes first, then a length and UTF-8 bytes per caption: {"ab"} takes 4 + 4 + 2 =
    // 10 bytes.
    appendU32(out, quint32(captions.size()));
    for (const QString& c : captions) {
        const QByteArray b = boundedCaption(c).toUtf8();
        appendU32(out, quint32(b.size()));
        out.append(b);
    }
    return out;
}

std::optional<QStringList> decodeCaptions(const QByteArray& payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    const char* p = payload.constData();
    const qsizetype end = payload.size();
    const quint32 count = readU32(p);
    qsizetype pos = 4;
    QStringList out;
    for (quint32 i = 0; i < count; ++i) {
        // A count larger than the data ends here, at the first missing length.
        if (end - pos < 4)
            return std::nullopt;
        const quint32 len = readU32(p + pos);
        pos += 4;
        if (qsizetype(len) > end - pos)
            return std::nullopt;
        std::optional<QString> text = decodeText(payload.mid(pos, len));
        if (!text)
            return std::nullopt;
        out << boundedCaption(*text);
        pos += len;
    }
    if (pos != end)
        return std::nullopt;
    return out;
}

QString FindAppWindow(const QString& prefix, const QStringList& captions)
{
    const QString wanted = boundedCaption(prefix);
    for (const QString& c : captions) {
        const QString caption = boundedCaption(c);
        if (caption.startsWith(wanted, Qt::CaseSensitive))
            return caption;
    }
    // Without a match the prefix comes back uncut, so the result alone does not tell whether a
    // caption matched.
    return prefix;
}

bool findWindowExact(const QString& title, const QStringList& captions)
{
    // Both sides are cut alike, so an overlong title still matches its shortened caption.
    const QString wanted = boundedCaption(title);
    for (const QString& c : captions) {
        if (boundedCaption(c) == wanted)
            return true;
    }
    return false;
}

QByteArray encodeLaunch(const Launch& launch)
{
    QByteArray out;
    // decodeLaunch reads the tokens in this same order; the address needs no length because it is
    // the rest.
    for (const QString& token : {launch.startupId, launch.activationToken}) {
        const QByteArray b = token.toUtf8();
        appendU32(out, quint32(b.size()));
        out.append(b);
    }
    out.append(launch.address.toUtf8());
    return out;
}

std::optional<Launch> decodeLaunch(const QByteArray& payload)
{
    QString parts[2];
    qsizetype pos = 0;
    for (QString& part : parts) {
        if (payload.size() - pos < 4)
            return std::nullopt;
        const quint32 len = readU32(payload.constData() + pos);
        pos += 4;
        if (qsizetype(len) > payload.size() - pos)
            return std::nullopt;
        std::optional<QString> text = decodeText(payload.mid(pos, len));
        if (!text)
            return std::nullopt;
        part = *text;
        pos += len;
    }
    // With nothing left the address is empty, which the server handles as Raise.
    std::optional<QString> address = decodeText(payload.mid(pos));
    if (!address)
        return std::nullopt;
    return Launch{parts[0], parts[1], *address};
}

QString socketName(const QString& appTitle, const QString& appPath, quint64 userId)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(appTitle.toUtf8());
    // The zero byte keeps title "A1" with user 2 apart from title "A" with user 12.
    h.addData(QByteArrayView("\0", 1));
    h.addData(QByteArray::number(userId));
    h.addData(QByteArrayView("\0", 1));
    h.addData(QDir::cleanPath(appPath).toUtf8());
    // 24 hex digits are 12 bytes of the hash, which keeps the socket path short.
    return u"tamarex-%1-%2"_s.arg(userId).arg(QString::fromLatin1(h.result().toHex().left(24)));
}

} // namespace HandoffProtocol
