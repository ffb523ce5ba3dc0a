#pragma once
// The title a dropped address gets as a new bookmark.

#include <QString>

class HistoryList;

// The title the history recorded for exactly this address (the first entry that has
// it); otherwise the address trimmed and without one closing "/" or "\", or its part
// after the last "/" when it has one that does not end it. Either way a "\" that does
// not end the text gives the part after the last "\": a local path gives its file name.
QString GetUrlTitle(const QString& address, const HistoryList& history);
