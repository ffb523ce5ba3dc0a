/*
 * Puts off the decoding of a bookmark's texts: setPackedTexts notes where their bytes lie, decode
 * turns one into a string on demand, and done drops the shared buffer after the last.
 */
#include "archive/bookmark.h"

#include "core/codepage.h"

void Bookmark::setPackedTexts(const QByteArray& texts, qsizetype offset, quint16 titelLength,
                              quint16 urlLength, quint16 infoLength)
{
    Q_ASSERT(offset >= 0 && offset + titelLength + urlLength + infoLength <= texts.size());
    m_packed = texts;
    m_offset = quint32(offset);
    m_length[0] = titelLength;
    m_length[1] = urlLength;
    m_length[2] = infoLength;
    m_pending = TitelField | UrlField | InfoField;
    m_titel.clear();
    m_url.clear();
    m_info.clear();
}

void Bookmark::decode(Field f, QString& slot) const
{
    // Field values are bits 1, 2, 4: for InfoField the loop adds the title and address lengths and
    // leaves i at 2.
    qsizetype at = m_offset;
    int i = 0;
    for (; (1 << i) != f; ++i)
        at += m_length[i];
    // An empty text reads as a null string, as the file reader gives it.
    slot = m_length[i] ? codepage::decode(QByteArrayView(m_packed.constData() + at, m_length[i])) : QString();
    done(f);
}

void Bookmark::done(Field f) const
{
    m_pending &= quint8(~f);
    if (!m_pending)
        m_packed = QByteArray();
}
