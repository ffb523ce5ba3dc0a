#pragma once
// The six export commands of the archive window: a save dialog, the file written in the
// chosen format, then the question whether to show it. The archive window keeps one
// ExportCommands for its lifetime, so the dialog's file name carries over between
// exports: it is emptied after each successful export and kept after a failed one, so
// the user can try the same name again. A failure is shown as a message "Meldung"
// naming the file and the reason; nothing else is asked then.

#include <QString>

#include <memory>

class Book;
class Frame;
class QWidget;
class Thema;

class ExportCommands
{
public:
    enum class Format { Text, Html, Netscape };

    // window: the archive window, parent of the dialogs and where the hourglass shows.
    ExportCommands(Frame& frame, QWidget* window);

    // mn_ExpTxt, mn_ExpHtml, mn_ExpNetscapeHtml.
    void exportArchive(Format format, const Book& book);
    // mn_expdetText, mn_expdetHtml, mn_expdetNetscapeHtml: the folder selected when
    // the command starts, taken before the dialog opens. Null does nothing.
    void exportFolder(Format format, std::shared_ptr<const Thema> folder);

    // The question after a successful export; Yes opens the file in a browser window.
    void ExportDone(const QString& fileName);

    // What the next dialog starts with.
    QString dialogFileName() const { return m_fileName; }

    static QString dialogTitle(Format format, bool wholeArchive);

private:
    template <typename Write> void run(Format format, bool wholeArchive, Write write);

    Frame& m_frame;
    QWidget* m_window;
    QString m_fileName;
};
