// The archive window's import command: a bookmark file chosen in a dialog becomes new
// folders after the last one, in the Book and in the tree. Nothing is written to disk
// until the user saves. A large file is read in a thread of its own behind a progress
// dialog, so that the windows stay responsive and the user can stop it; a stopped
// import changes nothing.

#include "archive/archivetree.h"
#include "archive/bookmarkimport.h"
#include "archive/frmbook.h"
#include "core/filestore.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "frame/waitcursor.h"
#include "platform/platform.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// From this size on the file is read behind the progress dialog; smaller ones take a
// moment under the wait cursor.
constexpr qsizetype kLongImport = 1024 * 1024;

// Where the first dialog opens: where browsers save their exports, else the home folder.
QString startFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

} // namespace

void frmBook::mn_Importieren_Click()
{
    FileDialogRequest request;
    request.title = u"Bookmark-Datei importieren"_s;
    request.filter = u"Bookmark-Datei (*.htm *.html);;Alle Dateien (*)"_s;
    request.filterIndex = 1;
    request.directory = m_importFile.isEmpty() ? startFolder() : QFileInfo(m_importFile).absolutePath();
    request.fileName = m_importFile;
    const QString chosen = [&] {
        const FrameLock lock(m_frame);
        return m_frame.app().platform.openFileName(this, request);
    }();
    if (chosen.isEmpty())
        return;
    m_importFile = chosen;

    bookmarkimport::Applied applied;
    bool cancelled = false;
    {
        const filestore::ReadResult read = filestore::read(chosen);
        bookmarkimport::Parsed parsed;
        if (!read.result) {
            parsed.error = read.result.error;
        } else if (!read.exists) {
            parsed.error = u"Sie ist nicht vorhanden."_s;
        } else if (read.data.size() < kLongImport) {
            const WaitCursor wait;
            parsed = bookmarkimport::parse(read.data, chosen);
        } else {
            const FrameLock lock(m_frame);
            QProgressDialog progress(u"Die Datei "_s + bookmarkimport::quotedPath(chosen) +
                                         u" wird gelesen …"_s,
                                     u"Abbrechen"_s, 0, 1000, this);
            progress.setObjectName(u"dlgImport"_s);
            progress.setAccessibleName(u"Importieren"_s);
            progress.setWindowTitle(u"Importieren"_s);
            progress.setWindowModality(Qt::WindowModal);
            progress.setAutoReset(false);
            progress.setAutoClose(false);
            progress.setMinimumDuration(0);
            bookmarkimport::ParseControl control;
            QThread* worker = QThread::create([&parsed, &read, &chosen, &control] {
                parsed = bookmarkimport::parse(read.data, chosen, &control);
            });
            QEventLoop loop;
            connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
            QTimer tick;
            const auto stop = [&control, &tick] {
                control.stop = true;
                tick.stop(); // a value set now would show the dialog again
            };
            connect(&progress, &QProgressDialog::canceled, &loop, stop);
            // Esc closes the dialog without its "Abbrechen" signal; it means the same.
            connect(&progress, &QDialog::rejected, &loop, stop);
            connect(&tick, &QTimer::timeout, &progress, [&progress, &control] {
                if (const qint64 size = control.inputSize; size > 0)
                    progress.setValue(int(qMin<qint64>(999, control.done * 1000 / size)));
            });
            progress.show();
            tick.start(100);
            worker->start();
            loop.exec();
            worker->wait();
            delete worker;
            cancelled = progress.wasCanceled() || control.stop;
        }
        if (cancelled)
            return;
        const WaitCursor wait;
        applied = bookmarkimport::apply(*m_book, parsed);
        if (applied && applied.firstPosition > 0) {
            // The new folders are the last ones of colThema, so their nodes go last.
            const auto col = m_book->colThema();
            QList<QTreeWidgetItem*> nodes;
            for (int p = applied.firstPosition; p <= col->Count(); ++p) {
                if (QTreeWidgetItem* node = makeFolderNode(*col->Item(p)))
                    nodes << node;
            }
            QTreeWidgetItem* root = m_tree->nodeAt(1);
            if (root && m_tree->appendChildren(root, nodes)) {
                root->setExpanded(true);
                m_tree->setSelectedNode(nodes.value(0));
                if (!nodes.isEmpty())
                    m_tree->scrollToItem(nodes.first());
            } else {
                qDeleteAll(nodes);
            }
            if (m_searching)
                applySearch(); // the new folders are searched as the others are
        }
    }
    if (!applied) {
        message(QMessageBox::Warning,
                u"Die Datei "_s + bookmarkimport::quotedPath(chosen) +
                    u" konnte nicht importiert werden:\n"_s + applied.error +
                    u"\nEs wurde nichts importiert."_s,
                QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    m_frame.detailedMessage(this, QMessageBox::Information, bookmarkimport::summary(chosen, applied),
                            bookmarkimport::details(applied));
}
