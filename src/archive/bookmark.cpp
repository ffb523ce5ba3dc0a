#include "archive/bookmark.h"

#include "archive/archivefiles.h"

void Bookmark::setRecordTexts(const QByteArray& file, qsizetype offset)
{
    Q_ASSERT(offset >= 0 && offset + archivefiles::FolderRecordSize <= file.size());
    m_file = file;
    m_offset = qint32(offset);
    m_pending = TitelField | UrlField | InfoField;
    m_titel.clear();
    m_url.clear();
    m_info.clear();
}

void Bookmark::decode(Field f, QString& slot) const
{
    using namespace archivefiles;
    const QByteArrayView rec(m_file.constData() + m_offset, FolderRecordSize);
    switch (f) {
    case TitelField:
        slot = decodeField(rec, 2, TitelWidth);
        break;
    case UrlField:
        slot = decodeField(rec, 2 + TitelWidth, UrlWidth);
        break;
    case InfoField:
        slot = decodeField(rec, 2 + TitelWidth + UrlWidth, InfoWidth);
        break;
    }
    done(f);
}

void Bookmark::done(Field f) const
{
    m_pending &= quint8(~f);
    if (!m_pending)
        m_file = QByteArray();
}
