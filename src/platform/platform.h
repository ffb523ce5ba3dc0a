#pragma once
// The program's few contacts with the desktop: message boxes, file dialogs, starting
// other programs, the drive list and the clipboard. Everything goes through this
// class so that a test can answer a dialog or see which program would have started.
// The base class is the real thing; tests derive from it.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

struct DriveEntry
{
    QString rootPath; // what a navigation to the drive opens
    QString label;    // the volume's name, may be empty
    // The text of the drive menu entry: the root path, then the label in brackets.
    QString menuText() const;
};

// A command line split as a shell splits it: the program, then its arguments.
struct CommandLine
{
    QString program; // empty when there is nothing to start
    QStringList arguments;
};

struct FileDialogRequest
{
    QString title;
    QString filter;      // Qt filter syntax: "Name (*.ext);;Other (*)"
    int filterIndex = 1; // 1-based, as the dialog component counts
    QString directory;
    QString fileName;             // preset file name (kept between calls by the caller)
    bool confirmOverwrite = true; // save dialog: ask before an existing file is chosen
};

// A login question: user name and password for a host and realm.
struct CredentialsRequest
{
    QString host;
    QString realm;
    bool proxy = false; // the proxy asks, not the site
};

// A page's own dialog (alert, confirm, prompt), shown in the program's words.
struct PageDialogRequest
{
    enum class Kind { Alert, Confirm, Prompt };
    Kind kind = Kind::Alert;
    QString title;
    QString text;
    QString defaultValue; // Prompt only
    QString suppressText; // when not empty: a check box that ends further dialogs
};

struct PageDialogAnswer
{
    bool accepted = false; // OK rather than Abbrechen (always true for Alert)
    QString value;         // Prompt only
    bool suppress = false; // the check box was ticked
};

class Platform
{
public:
    virtual ~Platform() = default;

    enum class [[nodiscard]] LaunchResult{Started, NotFound, Failed};

    virtual QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton);

    // The same with a details area under the text, for more than the text can hold
    // (every line of a long list).
    virtual QMessageBox::StandardButton detailedMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                           const QString& title, const QString& text,
                                                           const QString& details,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton defaultButton);

    // Empty when the user cancels. selectedFilterIndex gets the 1-based filter chosen.
    virtual QString saveFileName(QWidget* parent, const FileDialogRequest& request,
                                 int* selectedFilterIndex = nullptr);
    virtual QString openFileName(QWidget* parent, const FileDialogRequest& request);

    // Starts a program without waiting for it. A program that does not exist or
    // cannot be executed is NotFound.
    virtual LaunchResult startDetached(const QString& program, const QStringList& arguments);

    // Mounted, ready file systems, in the order the system lists them.
    virtual QList<DriveEntry> drives();

    // Calls `handler` from the event loop when the system asks the program to end
    // (SIGTERM at a shutdown or logout, SIGHUP when its terminal goes, SIGINT for
    // Ctrl+C), instead of the program dying on the spot. Once per process.
    static void onTerminationRequest(std::function<void()> handler);

    virtual QString clipboardText();
    // Puts `text` on the clipboard, also when this program has seen no input for a
    // while and another program took the clipboard since (see windowsystem.h).
    virtual void setClipboardText(const QString& text);

    // A modal login dialog. False when the user cancels; the password is only handed
    // back, never kept.
    virtual bool credentials(QWidget* parent, const CredentialsRequest& request, QString* user,
                             QString* password);

    virtual PageDialogAnswer pageDialog(QWidget* parent, const PageDialogRequest& request);

    // The print dialog for `printer`; false when the user cancels.
    virtual bool printDialog(QWidget* parent, QPrinter* printer);

    // True when `program` names something that can be started: an executable file,
    // or a bare name found on PATH.
    static bool isExecutable(const QString& program);
    // A command line the user typed (the e-mail application): the program, then its
    // arguments, quoted as a shell would quote them.
    static CommandLine splitCommand(const QString& text);
    // What shows the desktop's network and proxy settings: on a KDE desktop its own
    // settings first, elsewhere GNOME's; an empty program when this system has none.
    static CommandLine internetOptionsCommand();

    // Makes `path` a folder that only this user can enter: created with mode 0700 when
    // missing; an existing one must be a real folder (not a link) owned by this user,
    // and access left open to others is taken away. False when it cannot be made so,
    // with the reason, in the program's words, in `why`.
    static bool makePrivateFolder(const QString& path, QString* why = nullptr);
    // Whether the program at the other end of a connected local socket runs as this
    // user. Where the system cannot tell, the owner of the socket file decides.
    static bool peerIsThisUser(qintptr socketDescriptor, const QString& socketPath);
    // The user this process runs as, for names that must differ between users.
    static quint64 userId();
};
