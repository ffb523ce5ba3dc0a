#pragma once
// Every file the program writes goes through here. A write replaces the file
// atomically: the new content goes to a temporary file in the same folder, is flushed
// to disk and then renamed over the old file, so a crash, a full disk or a read-only
// folder leaves the previous version intact. Failures come back with a reason.

#include "core/fileresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace filestore {

enum class FileOp { Open, Write, Flush, Rename, Delete, Read };

// Fault injection for tests: the hook is asked before each step and returns true to
// make that step fail. Production code never sets it.
using FaultHook = std::function<bool(FileOp op, const QString& path)>;
void setFaultHook(FaultHook hook);

FileResult replace(const QString& path, QByteArrayView data);

// Deleting a file that does not exist succeeds.
FileResult remove(const QString& path);

struct ReadResult
{
    FileResult result;
    bool exists = false;
    QByteArray data; // at most maxBytes when maxBytes >= 0
};
ReadResult read(const QString& path, qint64 maxBytes = -1);

} // namespace filestore
