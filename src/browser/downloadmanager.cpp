/*
 * Carries each download from the save dialog to its closing message. start() asks for a target,
 * records the item in m_entries, connects its signals and only then accepts it. From there the
 * signals drive onProgress() and onFinished(), which look the item up in that list and report
 * through the frame; onFinished() takes the entry out again. confirmClose() and cancelAll() end
 * what is still under way when the user agrees.
 */
#include "browser/downloadmanager.h"

#include "frame/appglobals.h"
#include "frame/frame.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale& german()
{
    static const QLocale de(QLocale::German, QLocale::Germany);
    return de;
}

QString size(qint64 bytes)
{
    // Decimal units with one decimal place, in German notation whatever the system locale: 1500000
    // bytes read "1,5 MB".
    return german().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

DownloadManager::DownloadManager(Frame& frame, QObject* parent) : QObject(parent), m_frame(frame) {}

DownloadManager::~DownloadManager()
{
    // The items go with us; the engine keeps none running behind our back. Their ends
    // are not reported: the frame that would show them is going.
    for (const Entry& e : std::as_const(m_entries)) {
        if (!e.item)
            continue;
        // Must come before cancel(): a finished signal raised by it would run onFinished(), which
        // changes m_entries during this loop and talks to the frame.
        disconnect(e.item, nullptr, this, nullptr);
        if (e.item->state() == DownloadItem::State::InProgress)
            e.item->cancel();
    }
}

QString DownloadManager::safeFileName(const QString& suggested)
{
    QString name = suggested;
    // With one kind of separator left, the cut below drops directories of either style:
    // "..\x/a:b.txt" becomes "a:b.txt" and finally "a_b.txt".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    QString clean;
    for (const QChar c : std::as_const(name)) {
        // Control characters and the characters no desktop file system takes.
        if (c.unicode() < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            clean += u'_';
        else
            clean += c;
    }
    clean = clean.trimmed();
    while (clean.startsWith(u'.'))
        clean.remove(0, 1); // no "..", no hidden file by surprise
    // Reached for an empty suggestion, one ending in a separator, or one made of dots alone.
    if (clean.isEmpty())
        clean = u"download"_s;
    return clean;
}

QString DownloadManager::progressText(const QString& name, qint64 received, qint64 total)
{
    // A total of zero or less counts as unknown, so only the amount received is shown and nothing
    // is divided by it.
    if (total > 0) {
        // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 50 of
        // 200 bytes is 25. The bounds keep a wrong total from showing more than 100.
        const int percent = int(qBound<qint64>(qint64(0), received * 100 / total, qint64(100)));
        return u"Download „%1“: %2 % von %3"_s.arg(name, QString::number(percent), size(total));
    }
    return u"Download „%1“: %2"_s.arg(name, size(received));
}

// Returns the message for the user, or an empty string when a file can be created in the folder.
QString DownloadManager::folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return u"Den Ordner „%1“ gibt es nicht."_s.arg(QDir::toNativeSeparators(folder));
    if (!info.isDir())
        return u"„%1“ ist kein Ordner."_s.arg(QDir::toNativeSeparators(folder));
    // Asking the file system is the only answer that holds for every user, root included.
    QTemporaryFile probe(QDir(folder).filePath(u".tamarex-XXXXXX"_s));
    // Opening creates the file under a unique name; the destructor of QTemporaryFile removes it
    // again.
    if (!probe.open())
        return u"In den Ordner „%1“ kann nicht geschrieben werden."_s.arg(QDir::toNativeSeparators(folder));
    return QString();
}

QString DownloadManager::startFolder() const
{
    // Checked on each call, since the folder may have vanished after the last download.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

void DownloadManager::start(DownloadItem* item, QWidget* dialogParent)
{
    if (!item)
        return;
    item->setParent(this);
    m_dialogParent = dialogParent;
    // The window that started the download may close while its dialogs are open.
    const QPointer<QWidget> owner(dialogParent);
    const QString name = safeFileName(item->suggestedFileName());

    QString path;
    QString folder = startFolder();
    QString fileName = name;
    // Repeats until the dialog is dismissed or gives a usable target. folder and fileName carry
    // over, so the next dialog opens with what the user has settled so far.
    for (;;) {
        FileDialogRequest r;
        r.title = u"Datei speichern"_s;
        r.filter = u"Alle Dateien (*)"_s;
        r.directory = folder;
        r.fileName = fileName;
        // The lambda ends the lock together with the dialog, before any of the messages below
        // appear.
        const QString chosen = [&] {
            const FrameLock lock(m_frame);
            return m_frame.app().platform.saveFileName(owner, r);
        }();
        if (chosen.isEmpty())
            break;
        // An absolute choice stays as it is; a bare name is taken relative to the folder offered.
        const QFileInfo info(QDir(folder).absoluteFilePath(chosen));
        if (info.isDir()) {
            m_frame.message(owner, QMessageBox::Warning,
                            u"„%1“ ist ein Ordner. Bitte wählen Sie einen Dateinamen."_s.arg(
                                QDir::toNativeSeparators(info.absoluteFilePath())));
            // The chosen directory becomes the starting point of the next dialog, with the file
            // name unchanged.
            folder = info.absoluteFilePath();
            continue;
        }
        const QString problem = folderProblem(info.absolutePath());
        if (!problem.isEmpty()) {
            // Nothing is lost: the download waits for another folder.
            m_frame.message(owner, QMessageBox::Warning,
                            problem + u"\nBitte wählen Sie einen anderen Ordner."_s);
            fileName = info.fileName();
            continue;
        }
        path = info.absoluteFilePath();
        break;
    }
    // Empty only after a dismissed dialog. The item is neither recorded nor connected yet, so
    // onFinished() won't run for it; the status text and the deletion have to happen here.
    if (path.isEmpty()) {
        item->cancel();
        m_frame.setStatusText(u"Download abgebrochen: %1"_s.arg(name));
        item->deleteLater();
        return;
    }
    m_lastFolder = QFileInfo(path).absolutePath();
    // Recorded and connected before accept(), so that a signal raised during that call already
    // finds its entry.
    m_entries.append({item, path, QString()});
    connect(item, &DownloadItem::progress, this, [this, item] { onProgress(item); });
    connect(item, &DownloadItem::finished, this, [this, item] { onFinished(item); });
    item->accept(path);
    onProgress(item);
}

int DownloadManager::runningCount() const
{
    int n = 0;
    for (const Entry& e : m_entries) {
        // A requested item counts too: it has been accepted but may not have begun to transfer.
        if (e.item && (e.item->state() == DownloadItem::State::InProgress ||
                       e.item->state() == DownloadItem::State::Requested))
            ++n;
    }
    return n;
}

void DownloadManager::onProgress(DownloadItem* item)
{
    for (Entry& e : m_entries) {
        if (e.item != item)
            continue;
        QString text = progressText(QFileInfo(e.path).fileName(), item->receivedBytes(), item->totalBytes());
        // Leaves out the download being reported: with three under way the text mentions two more.
        const int others = runningCount() - 1;
        if (others == 1)
            text += u" (1 weiterer Download läuft)"_s;
        else if (others > 1)
            text += u" (%1 weitere Downloads laufen)"_s.arg(others);
        // Progress signals that change neither the percentage nor the rounded size leave the
        // status bar alone.
        if (text != e.shown) {
            e.shown = text;
            m_frame.setStatusText(text);
        }
        return;
    }
}

void DownloadManager::onFinished(DownloadItem* item)
{
    QString path;
    bool quiet = false;
    // The entry is copied and removed before any message opens, because other downloads may end
    // while a message box is up. A second finished signal for the same item then finds nothing and
    // stops below.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].item == item) {
            path = m_entries[i].path;
            quiet = m_entries[i].quiet;
            m_entries.removeAt(i);
            break;
        }
    }
    if (path.isEmpty())
        return; // not ours, or reported already
    // Deferred because the item is still emitting its signal, and its state and failure reason are
    // read below.
    item->deleteLater();
    const QString name = QFileInfo(path).fileName();
    const QString native = QDir::toNativeSeparators(path);
    switch (item->state()) {
    case DownloadItem::State::Completed:
        m_frame.setStatusText(u"Download abgeschlossen: %1"_s.arg(name));
        m_frame.message(m_dialogParent, QMessageBox::Information,
                        u"Der Download ist abgeschlossen:\n%1"_s.arg(native));
        break;
    case DownloadItem::State::Cancelled:
        m_frame.setStatusText(u"Download abgebrochen: %1"_s.arg(name));
        // Set by cancelAll(); it silences only this message, while completed and failed downloads
        // still show theirs.
        if (!quiet)
            m_frame.message(m_dialogParent, QMessageBox::Warning,
                            u"Der Download von „%1“ wurde abgebrochen."_s.arg(native));
        break;
    // Any state other than completed or cancelled is reported as a failure, with the reason added
    // if the item gives one.
    default: {
        m_frame.setStatusText(u"Download fehlgeschlagen: %1"_s.arg(name));
        const QString reason = item->failureReason();
        m_frame.message(m_dialogParent, QMessageBox::Warning,
                        u"Der Download von „%1“ ist fehlgeschlagen."_s.arg(native) +
                            (reason.isEmpty() ? QString() : u"\n"_s + reason));
        break;
    }
    }
}

// True means the caller may close: nothing was running, or the user agreed to cancel.
bool DownloadManager::confirmClose(QWidget* parent)
{
    const int n = runningCount();
    if (n == 0)
        return true;
    const QString text = n == 1 ? u"Es läuft noch ein Download. Soll er abgebrochen werden?"_s
                                : u"Es laufen noch %1 Downloads. Sollen sie abgebrochen werden?"_s.arg(n);
    const auto answer = m_frame.message(parent, QMessageBox::Question, text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, and any answer but Yes keeps the downloads going.
    if (answer != QMessageBox::Yes)
        return false;
    cancelAll();
    return true;
}

void DownloadManager::cancelAll()
{
    for (Entry& e : m_entries)
        e.quiet = true; // the user asked for it; no message per download
    // cancel() may lead straight into onFinished(), which removes entries from m_entries, so the
    // loop walks a copy. The quiet marks go on the originals, where onFinished() reads them.
    const QList<Entry> entries = m_entries;
    for (const Entry& e : entries) {
        if (e.item)
            e.item->cancel();
    }
}
