#include "frame/appglobals.h"

#include "core/filestore.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

void AppGlobals::setAppPath(const QString& path)
{
    AppPath = QDir::cleanPath(path);
    LizenzPath = QDir(AppPath).filePath(u"Lizenz.txt"_s);
    filestore::setPrivateFolder(AppPath);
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

QStringList AppGlobals::installRoots()
{
    QStringList roots{u"/usr"_s, u"/opt"_s, u"/bin"_s, u"/sbin"_s};
    // The prefix "/" would make every folder an installation; its bin is /bin above.
    const QString prefix = QDir::cleanPath(QStringLiteral(TAMAREX_INSTALL_PREFIX));
    if (prefix != u"/"_s && !roots.contains(prefix))
        roots << prefix;
    return roots;
}

QString AppGlobals::chooseAppPath(const QString& exeDir, const QString& dataDir, const QStringList& roots)
{
    // Compared as the system resolves them, so /bin (a link to /usr/bin) or a link to
    // the program in a home folder are judged by where the files really are.
    const auto real = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    };
    const QString dir = real(exeDir);
    for (const QString& root : roots) {
        const QString r = real(root);
        if (dir == r || dir.startsWith(r + u'/'))
            return dataDir;
    }
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable() ? dir : dataDir;
}

bool AppGlobals::makeDataFolder(const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    const auto failed = [&](const QString& what) {
        if (why)
            *why = what.arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
        (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST))
        return failed(u"Der Ordner „%1“ ließ sich nicht anlegen: %2"_s);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return failed(u"Der Ordner „%1“ ließ sich nicht anlegen: %2"_s);
    // An older start made it readable by everyone; the bookmarks and the session are private.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), st.st_mode & 07700) != 0)
        return failed(u"Der Ordner „%1“ ließ sich nicht auf den Benutzer beschränken: %2"_s);
    return true;
}

QString AppGlobals::defaultAppPath()
{
    // A second start asks before the toolkit starts; the system then names the file.
    const QString exeDir = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).path();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString chosen = chooseAppPath(exeDir, data);
    if (chosen == data) {
        // Start-up then reports what cannot be read or written there, file by file.
        QString why;
        if (!makeDataFolder(data, &why))
            std::fprintf(stderr, "tamarex: %s\n", why.toLocal8Bit().constData());
    }
    return chosen;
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
