#include "core/filestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace filestore {
namespace {

FaultHook& hook()
{
    static FaultHook h;
    return h;
}

bool injected(FileOp op, const QString& path)
{
    return hook() && hook()(op, path);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileResult writeFailure(const QString& path, const QString& reason)
{
    return FileResult::failure(u"Die Datei \u201E%1\u201C konnte nicht geschrieben werden: %2"_s.arg(shown(path), reason));
}

const QString kInjected = u"Simulierter Fehler"_s;

} // namespace

void setFaultHook(FaultHook h)
{
    hook() = std::move(h);
}

FileResult replace(const QString& path, QByteArrayView data)
{
    if (QFileInfo(path).isDir())
        return writeFailure(path, u"Unter diesem Namen besteht ein Ordner."_s);

    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what atomicity rules out.
    file.setDirectWriteFallback(false);
    if (injected(FileOp::Open, path))
        return writeFailure(path, kInjected);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailure(path, file.errorString());

    if (injected(FileOp::Write, path)) {
        file.cancelWriting();
        return writeFailure(path, kInjected);
    }
    if (file.write(data.data(), data.size()) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return writeFailure(path, reason);
    }
    if (injected(FileOp::Flush, path) || !file.flush()) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : kInjected;
        file.cancelWriting();
        return writeFailure(path, reason);
    }
    if (injected(FileOp::Rename, path)) {
        file.cancelWriting();
        return writeFailure(path, kInjected);
    }
    // commit() syncs the temporary file to disk and renames it over the target.
    if (!file.commit())
        return writeFailure(path, file.errorString());
    return FileResult::success();
}

FileResult remove(const QString& path)
{
    if (injected(FileOp::Delete, path))
        return FileResult::failure(u"Die Datei \u201E%1\u201C konnte nicht gelöscht werden: %2"_s.arg(shown(path), kInjected));
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileResult::success();
    QFile file(path);
    if (!file.remove())
        return FileResult::failure(
            u"Die Datei \u201E%1\u201C konnte nicht gelöscht werden: %2"_s.arg(shown(path), file.errorString()));
    return FileResult::success();
}

ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult r;
    QFileInfo info(path);
    r.exists = info.exists();
    if (!r.exists)
        return r;
    auto fail = [&](const QString& reason) {
        r.result = FileResult::failure(
            u"Die Datei \u201E%1\u201C konnte nicht gelesen werden: %2"_s.arg(shown(path), reason));
        return r;
    };
    if (info.isDir())
        return fail(u"Unter diesem Namen besteht ein Ordner."_s);
    if (injected(FileOp::Read, path))
        return fail(kInjected);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    r.data = maxBytes >= 0 ? file.read(maxBytes) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return r;
}

} // namespace filestore
