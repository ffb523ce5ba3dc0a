#pragma once
// Small text helpers shared by several windows.

#include <QString>

namespace textutil {

// One pair of surrounding double quotes is removed: "\"x\"" gives "x". A text that is
// just one double quote stays as it is (its first and last character are the same one).
QString stripQuotes(const QString& s);

} // namespace textutil
