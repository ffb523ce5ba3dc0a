/*
 * Takes an export from the save dialog to the finished file. Both public export commands hand
 * run() a callback that knows the data and its writer; run() asks for a file name, calls the
 * callback and then either reports the error or goes on to ExportDone(). The runs share
 * m_fileName: it is set before writing starts and cleared only after ExportDone(), so a run that
 * ends early leaves a name for the next dialog.
 */
#include "archive/exportcommands.h"

#include "archive/archiveexport.h"
#include "archive/book.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "frame/waitcursor.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Html and Netscape share one writer and differ only in this argument, which is empty for Html.
// Text does not get here, as both callers branch to the text writer first.
QString formatArgument(ExportCommands::Format format)
{
    return format == ExportCommands::Format::Netscape ? u"Netscape"_s : QString();
}

} // namespace

ExportCommands::ExportCommands(Frame& frame, QWidget* window) : m_frame(frame), m_window(window) {}

QString ExportCommands::dialogTitle(Format format, bool wholeArchive)
{
    const QString scope = wholeArchive ? u"Archiv"_s : u"Ordner"_s;
    switch (format) {
    case Format::Text:
        return scope + u" exportieren in Text Datei..."_s;
    case Format::Html:
        return scope + u" exportieren in HTML Datei..."_s;
    case Format::Netscape:
        return scope + u" exportieren in Netscape Bookmark Dateiformat"_s;
    }
    // Reached only by a value outside the enum, since each of the three cases returns.
    return {};
}

void ExportCommands::exportArchive(Format format, const Book& book)
{
    run(format, true, [&](const QString& name) {
        return format == Format::Text ? archiveexport::ExportArchiveText(book, name)
                                      : archiveexport::ExportArchive(book, name, formatArgument(format));
    });
}

void ExportCommands::exportFolder(Format format, std::shared_ptr<const Thema> folder)
{
    if (!folder)
        return;
    // The callback may capture by reference because run() calls it before returning. The shared
    // pointer held as a parameter keeps the folder alive meanwhile, even if the archive drops it
    // while the dialog is open.
    run(format, false, [&](const QString& name) {
        return format == Format::Text ? archiveexport::ExportDirText(*folder, name)
                                      : archiveexport::ExportDir(*folder, name, formatArgument(format));
    });
}

template <typename Write> void ExportCommands::run(Format format, bool wholeArchive, Write write)
{
    FileDialogRequest request;
    request.title = dialogTitle(format, wholeArchive);
    request.filter = format == Format::Text ? u"Text-Datei (*.txt)"_s : u"HTML-Datei (*.htm *.html)"_s;
    request.filterIndex = 1;
    request.directory = m_frame.app().AppPath;
    request.fileName = m_fileName;
    // Replacing an existing file is what the user chose; no second question.
    request.confirmOverwrite = false;

    // The lambda ends the lock together with the dialog, so the frame is no longer held by it
    // during writing; ExportDone() takes a lock of its own.
    const QString chosen = [&] {
        const FrameLock lock(m_frame);
        return m_frame.app().platform.saveFileName(m_window, request);
    }();
    if (chosen.isEmpty())
        return;
    m_fileName = chosen;

    FileResult written;
    {
        // The inner block ends the hourglass before a message box can open.
        const WaitCursor wait;
        written = write(chosen);
    }
    if (!written) {
        m_frame.message(m_window, QMessageBox::Warning, written.error);
        return;
    }
    ExportDone(chosen);
    m_fileName.clear();
}

void ExportCommands::ExportDone(const QString& fileName)
{
    // The new window opens while the frame is still locked, as the question's answer.
    const FrameLock lock(m_frame);
    const QMessageBox::StandardButton answer =
        m_frame.message(m_window, QMessageBox::Information,
                        u"Der Export war erfolgreich, möchten Sie die Datei '"_s +
                            QDir::toNativeSeparators(fileName) + u"' anzeigen ?"_s,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        m_frame.VisitUrl(fileName);
}
