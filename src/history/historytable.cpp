/*
 * Copies the history list into rows of its own, sorts them in place and computes column widths. A
 * fill replaces the old rows and ends in the date sort, so an earlier address or title order does
 * not survive it.
 */
#include "history/historytable.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString HistoryTable::dateText(const QDateTime& date)
{
    return date.toString(u"dd.MM.yyyy - HH:mm:ss"_s);
}

void HistoryTable::fill(const HistoryList& history)
{
    m_rows.clear();
    m_rows.reserve(history.count());
    for (qsizetype i = 0; i < history.count(); ++i) {
        const HistoryItem& item = history.at(i);
        const QDateTime date = item.UrlDate();
        m_rows.append({item.Url(), item.Title(), dateText(date), date, date.toSecsSinceEpoch(), i});
    }
    sortBy(ColDate);
}

void HistoryTable::sortBy(int column)
{
    switch (column) {
    case ColAddress:
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
            return a.url.compare(b.url, Qt::CaseInsensitive) < 0;
        });
        break;
    case ColTitle:
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
            return a.title.compare(b.title, Qt::CaseSensitive) < 0;
        });
        break;
    case ColDate:
        // The grid shows whole seconds, so the sort compares whole seconds too.
        std::sort(m_rows.begin(), m_rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
            // The list position is unique within a fill, so no two rows compare equal and
            // std::sort is enough here.
            if (a.seconds != b.seconds)
                return a.seconds > b.seconds;
            return a.historyIndex < b.historyIndex;
        });
        break;
    default:
        break;
    }
}

namespace historycolumns {

// With ties to even, 2.5 becomes 2 and 3.5 becomes 4.
int toWhole(double v)
{
    // The default rounding mode rounds ties to the even neighbour.
    return int(std::nearbyint(v));
}

Widths initial(int gridWidth)
{
    return {toWhole(gridWidth * 3.5 / 9), toWhole(gridWidth * 3.5 / 9), toWhole(2.0 * gridWidth / 9)};
}

int margin(int innerHeight, int headerHeight, int gridRows)
{
    // With a header height of 300 and an inner height of 3000, 10 rows still fit and give 100; 11
    // rows give 350.
    return innerHeight < qint64(headerHeight) * gridRows ? 350 : 100;
}

Widths fit(int innerWidth, int margin)
{
    // The date takes the remainder, so the three widths add up to room: 10000 less 100 gives 3960,
    // 3960 and 1980.
    const int room = innerWidth - margin;
    const int side = toWhole(room / 2.5);
    return {side, side, room - (side + side)};
}

} // namespace historycolumns
