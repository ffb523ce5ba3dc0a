#pragma once
// The pages visited since start-up, oldest first, each address once. Never stored.

#include "history/historyitem.h"

#include <QList>

class HistoryList
{
public:
    // Records a visit. A known address keeps its place and takes the new title and
    // time; a new one is appended, pushing out the oldest entry once the list holds
    // historyRows entries (at most one per call, so a lowered limit never shrinks it).
    void AddToHistory(const QString& url, const QString& title, qint16 historyRows,
                      const QDateTime& now = QDateTime::currentDateTime());

    // The first entry with exactly this address, or nullptr.
    const HistoryItem* find(const QString& url) const;

    const QList<HistoryItem>& items() const { return m_items; }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const HistoryItem& at(qsizetype i) const { return m_items.at(i); }

private:
    QList<HistoryItem> m_items;
};
