#pragma once
// The outcome of a file operation: success, or failure with a reason the user can read.

#include <QString>

struct [[nodiscard]] FileResult
{
    bool ok = true;
    QString error; // German, names the file and what went wrong; empty on success

    static FileResult success() { return {}; }
    static FileResult failure(QString reason) { return {false, std::move(reason)}; }
    explicit operator bool() const { return ok; }
};
