#include "history/historylist.h"

#include "core/textutil.h"

void HistoryList::AddToHistory(const QString& url, const QString& title, qint16 historyRows,
                               const QDateTime& now)
{
    HistoryItem item;
    // Titles come from pages: what steers or breaks text is taken out on the way in.
    item.SetItem(url, textutil::neutralTitle(title), now);

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].Url() == url) {
            m_items[i] = item;
            return;
        }
    }
    if (historyRows <= m_items.size()) {
        if (m_items.isEmpty())
            return; // a limit of 0 or less records nothing
        m_items.removeFirst();
    }
    m_items.append(item);
}

const HistoryItem* HistoryList::find(const QString& url) const
{
    for (const auto& item : m_items) {
        if (item.Url() == url)
            return &item;
    }
    return nullptr;
}
