/*
 * Turns the stored window sizes into a JSON object and back. Saving hands the output of toJson to
 * filestore; loading reads the bytes under a length cap and passes them to fromJson, which checks
 * format and version before any size. Parsing is all or nothing, so one bad value discards the
 * whole content. Callers of load get empty sizes on failure, while save returns its FileResult.
 */
#include "settings/windowsizes.h"

#include "core/filestore.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFormat = u"Tamarex Fenster"_s;
constexpr int kVersion = 1;
// Twips: a window of a hundred inches is no size anyone gave a window.
constexpr double kSizeLimit = 144'000;
// A file of this program is a few dozen bytes.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// The range test comes before the cast, because converting a double outside int's range is
// undefined. With limits 1 and 144000, 12.0 gives 12, while 12.5, 0 and the string "12" give
// nothing.
std::optional<int> wholeNumber(const QJsonValue& v, double lo, double hi)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!(d >= lo && d <= hi) || std::floor(d) != d)
        return std::nullopt;
    return int(d);
}

} // namespace

QString WindowSizes::fileName()
{
    return u"Fenster.json"_s;
}

QByteArray WindowSizes::toJson() const
{
    QJsonObject root{{u"format"_s, kFormat}, {u"version"_s, kVersion}};
    // An unset size leaves the key out, which fromJson reads back as unset.
    if (archive)
        root.insert(u"archive"_s,
                    QJsonObject{{u"width"_s, archive->width()}, {u"height"_s, archive->height()}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<WindowSizes> WindowSizes::fromJson(QByteArrayView bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    // A missing or fractional version yields an empty optional, which compares unequal to kVersion
    // and so is refused too.
    if (root.value(u"format"_s) != QJsonValue(kFormat) ||
        wholeNumber(root.value(u"version"_s), 0, 1e9) != kVersion)
        return std::nullopt;
    WindowSizes out;
    const QJsonValue archive = root.value(u"archive"_s);
    // Only an absent key counts as unset; an explicit null goes on to the object test and fails
    // there.
    if (archive.isUndefined())
        return out;
    if (!archive.isObject())
        return std::nullopt;
    const QJsonObject o = archive.toObject();
    const std::optional<int> width = wholeNumber(o.value(u"width"_s), 1, kSizeLimit);
    const std::optional<int> height = wholeNumber(o.value(u"height"_s), 1, kSizeLimit);
    if (!width || !height)
        return std::nullopt;
    out.archive = QSize(*width, *height);
    return out;
}

WindowSizes WindowSizes::load(const QString& appPath)
{
    const QString path = QDir(appPath).filePath(fileName());
    // The extra byte lets the check below tell a file of exactly 65536 bytes, still accepted, from
    // a longer one.
    const filestore::ReadResult read = filestore::read(path, kMaxFileBytes + 1);
    if (!read.result) {
        std::fprintf(stderr, "%s\n", qPrintable(read.result.error));
        return {};
    }
    if (!read.exists)
        return {};
    const std::optional<WindowSizes> sizes =
        read.data.size() > kMaxFileBytes ? std::nullopt : fromJson(read.data);
    if (!sizes) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(u"%1 ist keine Fenstergrößen-Datei dieses Programms; sie wird nicht verwendet."_s.arg(
                QDir::toNativeSeparators(path))));
        return {};
    }
    return *sizes;
}

FileResult WindowSizes::save(const QString& appPath) const
{
    return filestore::replace(QDir(appPath).filePath(fileName()), toJson());
}
