/*
 * Puts Qt's message box, file dialogs, process start, volume list and clipboard behind a small set
 * of calls. The dialog calls block until the user closes them and hand back the choice; a
 * cancelled file dialog gives an empty name. Starting a program first goes through the same
 * executable test that callers can use on their own. The volume list yields entries that build
 * their own menu text from root path and label.
 */
#include "app/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

// On Windows a root of "c:/" with the label "Data" becomes "C: [Data]"; without a label the
// brackets are left out.
QString DriveEntry::menuText() const
{
    QString text = rootPath;
#ifdef Q_OS_WIN
    // Drive letters are shown as the system shows them; other file systems keep case.
    text = text.toUpper();
    if (text.endsWith(u'\\') || text.endsWith(u'/'))
        text.chop(1);
#endif
    if (!label.isEmpty())
        text += u" ["_s + label + u']';
    return text;
}

QMessageBox::StandardButton Platform::messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                 const QString& text, QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Platform::saveFileName(QWidget* parent, const FileDialogRequest& r, int* selectedFilterIndex)
{
    const QStringList filters = r.filter.split(u";;"_s);
    // filterIndex counts from 1, and 0 also means the first filter. With "A;;B", 2 picks "B"; an
    // index past the end gives an empty string, so no filter is preselected.
    QString selected = filters.value(qMax(0, r.filterIndex - 1));
    QString start = r.directory;
    // A relative name is placed inside the requested directory; an absolute one overrides the
    // directory.
    if (!r.fileName.isEmpty())
        start = QFileInfo(r.fileName).isAbsolute() ? r.fileName : QDir(r.directory).filePath(r.fileName);
    const QFileDialog::Options options = r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    const QString name = QFileDialog::getSaveFileName(parent, r.title, start, r.filter, &selected, options);
    // Back to counting from 1; a filter not found in the list gives -1 + 1 = 0.
    if (selectedFilterIndex)
        *selectedFilterIndex = int(filters.indexOf(selected)) + 1;
    return name;
}

QString Platform::openFileName(QWidget* parent, const FileDialogRequest& r)
{
    return QFileDialog::getOpenFileName(parent, r.title, r.fileName.isEmpty() ? r.directory : r.fileName, r.filter);
}

bool Platform::isExecutable(const QString& program)
{
    if (program.isEmpty())
        return false;
    const QFileInfo info(program);
    // A name with a separator is checked as a path and never looked up in PATH; a bare name goes
    // to the search below.
    if (program.contains(u'/') || program.contains(u'\\'))
        return info.isFile() && info.isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

Platform::LaunchResult Platform::startDetached(const QString& program, const QStringList& arguments)
{
    // QProcess reports only success or failure, so a missing program has to be told apart before
    // the start.
    if (!isExecutable(program))
        return LaunchResult::NotFound;
    return QProcess::startDetached(program, arguments) ? LaunchResult::Started : LaunchResult::Failed;
}

QList<DriveEntry> Platform::drives()
{
    QList<DriveEntry> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QByteArray fs = v.fileSystemType();
        // Kernel and virtual file systems are not places a user browses.
        static const QList<QByteArray> skip = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
                                               "securityfs", "debugfs", "tracefs", "pstore", "bpf", "mqueue",
                                               "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc",
                                               "overlay", "squashfs", "nsfs", "rpc_pipefs", "efivarfs"};
        if (skip.contains(fs))
            continue;
        // The mount point catches what the type list lets through, such as a tmpfs on /dev/shm.
        if (v.rootPath().startsWith(u"/proc"_s) || v.rootPath().startsWith(u"/sys"_s) ||
            v.rootPath().startsWith(u"/dev"_s) || v.rootPath().startsWith(u"/run"_s) || v.rootPath().startsWith(u"/snap/"_s))
            continue;
        // displayName() falls back to the root path for a volume without a name; an empty label
        // keeps menuText() from showing the path twice.
        out.append({v.rootPath(), v.displayName() == v.rootPath() ? QString() : v.displayName()});
    }
    return out;
}

QString Platform::clipboardText()
{
    // Empty when the clipboard holds no text; needs the running QApplication.
    return QApplication::clipboard()->text();
}

void Platform::setClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}
