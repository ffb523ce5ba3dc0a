/*
 * Holds one visit's address, title and moment as plain values, beside a sort selector that stays
 * within 0 to 2.
 */
#pragma once
// One visited page of the history list.

#include <QDateTime>
#include <QString>

class HistoryItem
{
public:
    HistoryItem() { setSortSel(2); }

    // Replaces address, title and moment together; the sort selector keeps its value, so a reused
    // item still has its earlier selection.
    void SetItem(const QString& url, const QString& title, const QDateTime& date)
    {
        m_url = url;
        m_urlDate = date;
        m_title = title;
    }

    void setTitle(const QString& v) { m_title = v; }
    QString Title() const { return m_title; }
    // 0 = Url, 1 = Title, 2 = UrlDate; anything else is taken as 2.
    void setSortSel(qint16 v) { m_sortSel = (v >= 0 && v <= 2) ? v : 2; }
    qint16 SortSel() const { return m_sortSel; }
    void setUrlDate(const QDateTime& v) { m_urlDate = v; }
    QDateTime UrlDate() const { return m_urlDate; }
    void setUrl(const QString& v) { m_url = v; }
    QString Url() const { return m_url; }

private:
    QString m_url;
    QDateTime m_urlDate;
    QString m_title;
    qint16 m_sortSel = 2;
};
