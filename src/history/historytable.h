#pragma once
// The rows of the history window, without a display: one row per history entry with
// its address, title and date text, and the sorts the window offers. The window shows
// these rows; it keeps no reference to the history list itself.
//
// The date sort orders by the visit's moment, newest first, not by the shown text
// (whose day comes first and would put 17 December before 3 January of the next
// year). Visits within the same second keep their order in the history list.

#include "history/historylist.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct HistoryRow
{
    QString url;
    QString title;
    QString dateText; // "DD.MM.YYYY - hh:mm:ss"
    QDateTime date;
    qint64 seconds = 0;         // the visit's moment, taken once: local-time conversion is slow
    qsizetype historyIndex = 0; // position in the history list, breaks date ties
};

class HistoryTable
{
public:
    enum Column { ColAddress = 0, ColTitle = 1, ColDate = 2 };

    // "DD.MM.YYYY - hh:mm:ss", 24-hour clock, whatever the locale.
    static QString dateText(const QDateTime& date);

    // Takes the list in its order, then sorts by date.
    void fill(const HistoryList& history);

    // Address: ascending, ignoring case. Title: ascending, case-sensitive. Date: newest
    // first. Rows with equal keys keep their current order (date: history order).
    // Any other column is ignored.
    void sortBy(int column);

    const QList<HistoryRow>& rows() const { return m_rows; }
    qsizetype count() const { return m_rows.size(); }
    const HistoryRow& at(qsizetype i) const { return m_rows.at(i); }

private:
    QList<HistoryRow> m_rows;
};

// Column widths of the grid, all in twips.
namespace historycolumns {

struct Widths
{
    int address = 0;
    int title = 0;
    int date = 0;
};

// A value converted to a whole number: the nearest one, ties to the even one.
int toWhole(double v);

// Widths right after a fill, from the grid's width: 3.5/9, 3.5/9 and 2/9 of it.
Widths initial(int gridWidth);

// Room left for the vertical scroll bar: 350 when the rows (header included, each as
// high as the header) are taller than the window's inner height, otherwise 100.
int margin(int innerHeight, int headerHeight, int gridRows);

// Address and title get (innerWidth - margin) / 2.5 each, the date the rest.
Widths fit(int innerWidth, int margin);

} // namespace historycolumns
