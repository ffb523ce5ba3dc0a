#pragma once
// Every file the program writes goes through here. A write replaces the file
// atomically: the new content goes to a temporary file in the same folder, is flushed
// to disk and then renamed over the old file, so a crash, a full disk or a read-only
// folder leaves the previous version intact. Failures come back with a reason.
//
// The temporary file is named "<file name>.tamarex-<16 hex digits>.tmp" and is locked
// (flock) by its save from creation to rename. A save that is killed leaves it behind;
// removeStaleTemporaries() takes away those that no save holds any more.

#include "core/fileresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace filestore {

enum class FileOp { Open, Write, Flush, Rename, Delete, Read };

// Fault injection for tests: the hook is asked before each step and returns true to
// make that step fail. Production code never sets it.
using FaultHook = std::function<bool(FileOp op, const QString& path)>;
void setFaultHook(FaultHook hook);

// The program folder: a file replace() or Sequence writes directly into it is the
// program's own (preferences, archive, session) and is readable by its owner only
// (0600; an older, more open file loses its group and other bits on its next write).
// Elsewhere, as for an export, a new file gets the usual mode and an old one keeps its
// own. Empty: no such folder.
void setPrivateFolder(const QString& folder);

// A symbolic link is followed: the file it names is replaced, the link stays.
FileResult replace(const QString& path, QByteArrayView data);

// Replaces files one after another, each exactly as replace() does, with the disk
// writing one file while the caller prepares the next: add() puts the content in the
// file's temporary and starts it on its way to the disk; the file then replaces its
// target (flushed, then renamed) when the next one is added, at finish() or when the
// sequence ends. Each file's result goes to its callback, in the order of add(). Only
// one file is on its way at a time, so the targets are replaced in that order too.
class Sequence
{
public:
    using Done = std::function<void(const FileResult& result)>;

    Sequence();
    ~Sequence(); // finishes
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    void add(const QString& path, QByteArrayView data, Done done);
    void finish();

private:
    struct InFlight;
    std::unique_ptr<InFlight> m_inFlight;
};

// Deleting a file that does not exist succeeds.
FileResult remove(const QString& path);

struct [[nodiscard]] ReadResult
{
    FileResult result;
    bool exists = false;
    QByteArray data; // at most maxBytes when maxBytes >= 0
};
ReadResult read(const QString& path, qint64 maxBytes = -1);

// Whether a file name is one that replace() gives its temporary files.
bool isTemporaryName(const QString& fileName);

// Removes from `folder` the temporary files of saves that were killed: plain files
// with a temporary's name that no running save holds locked. Anything else, also a
// link or a folder of such a name, stays. Returns how many were removed.
int removeStaleTemporaries(const QString& folder);

} // namespace filestore
