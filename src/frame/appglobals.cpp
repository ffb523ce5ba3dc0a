/*
 * Settles the program folder and fills the globals that come from it or from the built-in
 * resources. setAppPath() has to run before ensureLizenz(), which writes to the path derived
 * there. Both users of the resources register them first, so neither depends on the other having
 * run.
 */
#include "frame/appglobals.h"

#include "core/filestore.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

void AppGlobals::setAppPath(const QString& path)
{
    // "/opt/app/" becomes "/opt/app", which keeps AppPath free of a trailing separator.
    AppPath = QDir::cleanPath(path);
    LizenzPath = QDir(AppPath).filePath(u"Lizenz.txt"_s);
}

static void initResources()
{
    // The resources live in a static library; they must be registered by hand.
    Q_INIT_RESOURCE(tamarex);
}

void AppGlobals::loadResources()
{
    initResources();
    AppTitle = programTitle();
    AppIcon = QIcon(u":/icons/tamarex.svg"_s);
    BrowserIcon = QIcon(u":/icons/browser.svg"_s);
}

QString AppGlobals::programTitle()
{
    return QStringLiteral("Tamarex " TAMAREX_VERSION);
}

QString AppGlobals::defaultAppPath()
{
    // A second start asks before the toolkit starts; the system then names the file.
    const QString exeDir = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).path();
    const QFileInfo info(exeDir);
    if (info.isDir() && info.isWritable())
        return exeDir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

bool AppGlobals::ensureLizenz() const
{
    initResources();
    // A file already there is kept, whatever its content.
    if (QFileInfo::exists(LizenzPath))
        return true;
    QFile res(u":/Lizenz.txt"_s);
    if (!res.open(QIODevice::ReadOnly))
        return false;
    // The atomic write matters here: half a file left by a failed save would pass the existence
    // test above at the next start.
    return bool(filestore::replace(LizenzPath, res.readAll()));
}
