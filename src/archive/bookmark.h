#pragma once
// One saved web address of a folder. Plain data: no initialisation beyond empty texts
// and number 0, no side effects.

#include "archive/collection.h"

#include <QString>
#include <QtGlobal>

class Bookmark
{
public:
    // Unique within its folder; the right-hand part of the bookmark's tree key.
    qint16 Nr() const { return m_nr; }
    void setNr(qint16 v) { m_nr = v; }
    QString Titel() const { return m_titel; }
    void setTitel(QString v) { m_titel = std::move(v); }
    QString Url() const { return m_url; }
    void setUrl(QString v) { m_url = std::move(v); }
    // The description; line breaks are kept as CR LF.
    QString Info() const { return m_info; }
    void setInfo(QString v) { m_info = std::move(v); }

private:
    qint16 m_nr = 0;
    QString m_titel;
    QString m_url;
    QString m_info;
};

using BookmarkCollection = Collection<Bookmark>;
