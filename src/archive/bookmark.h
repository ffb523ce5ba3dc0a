#pragma once
// One saved web address of a folder. Plain data: no initialisation beyond empty texts
// and number 0, no side effects.
//
// A bookmark read from a folder file keeps its texts' bytes (in a buffer shared with
// the file's other bookmarks) and decodes each text the first time it is asked for: an
// archive is mostly loaded to be shown, and showing it needs the titles only. Callers
// see no difference. Not for concurrent use from several threads, as a first read
// fills the text in.

#include "archive/collection.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class Bookmark
{
public:
    // Unique within its folder; the right-hand part of the bookmark's tree key.
    qint16 Nr() const { return m_nr; }
    void setNr(qint16 v) { m_nr = v; }
    QString Titel() const { return text(TitelField, m_titel); }
    void setTitel(QString v) { set(TitelField, m_titel, std::move(v)); }
    QString Url() const { return text(UrlField, m_url); }
    void setUrl(QString v) { set(UrlField, m_url, std::move(v)); }
    // The description; line breaks are kept as CR LF.
    QString Info() const { return text(InfoField, m_info); }
    void setInfo(QString v) { set(InfoField, m_info, std::move(v)); }

    // Takes the three texts as Windows-1252 bytes, one after another from `offset` of
    // `texts` with the given lengths, to be decoded when first read.
    void setPackedTexts(const QByteArray& texts, qsizetype offset, quint16 titelLength, quint16 urlLength,
                        quint16 infoLength);

    // Asks for the memory of the texts ahead of their use: saving a folder walks
    // thousands of bookmarks whose texts each lie elsewhere in memory.
    void prefetchTexts() const
    {
#if defined(__GNUC__)
        if (m_pending)
            __builtin_prefetch(m_packed.constData() + m_offset);
        __builtin_prefetch(m_titel.constData());
        __builtin_prefetch(m_url.constData());
        __builtin_prefetch(m_info.constData());
#endif
    }

private:
    enum Field : quint8 { TitelField = 1, UrlField = 2, InfoField = 4 };

    const QString& text(Field f, QString& slot) const
    {
        if (m_pending & f)
            decode(f, slot);
        return slot;
    }
    void set(Field f, QString& slot, QString&& v)
    {
        slot = std::move(v);
        if (m_pending & f)
            done(f);
    }
    void decode(Field f, QString& slot) const;
    void done(Field f) const;

    qint16 m_nr = 0;
    // The texts still to be decoded from m_packed; m_packed is let go once none is.
    mutable quint8 m_pending = 0;
    quint16 m_length[3] = {};
    quint32 m_offset = 0;
    mutable QString m_titel;
    mutable QString m_url;
    mutable QString m_info;
    mutable QByteArray m_packed;
};

using BookmarkCollection = Collection<Bookmark>;
