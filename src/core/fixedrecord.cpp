#include "core/fixedrecord.h"

#include "core/codepage.h"

void RecordWriter::putInt16(qint16 value)
{
    const auto u = static_cast<quint16>(value);
    m_bytes.append(static_cast<char>(u & 0xFF));
    m_bytes.append(static_cast<char>(u >> 8));
}

void RecordWriter::putText(QStringView text, qsizetype width)
{
    // One byte per character, so cutting the bytes cuts after the width-th character
    // and never splits a character outside the BMP.
    QByteArray enc = codepage::encode(text);
    if (enc.size() > width)
        enc.truncate(width);
    m_bytes.append(enc);
    m_bytes.append(width - enc.size(), ' ');
}

char RecordReader::byteAt(qsizetype i) const
{
    return (i >= 0 && i < m_rec.size()) ? m_rec[i] : m_fill;
}

qint16 RecordReader::int16()
{
    const auto lo = static_cast<quint8>(byteAt(m_pos));
    const auto hi = static_cast<quint8>(byteAt(m_pos + 1));
    m_pos += 2;
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

QString RecordReader::text(qsizetype width)
{
    QByteArray raw(width, m_fill);
    const qsizetype avail = qBound<qsizetype>(0, m_rec.size() - m_pos, width);
    if (avail > 0)
        memcpy(raw.data(), m_rec.data() + m_pos, avail);
    m_pos += width;
    return codepage::decode(raw);
}

char RecordReader::peek() const
{
    return byteAt(m_pos);
}

QString fixedrecord::trimSpaces(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}
