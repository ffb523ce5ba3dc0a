#pragma once
// The platform layer with every dialog answered by the test and every program start
// recorded instead of performed.

#include "platform/platform.h"

#include <QList>
#include <functional>

class ScriptedPlatform : public Platform
{
public:
    struct ShownBox
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QString details = {}; // the details area, empty for a box without one
    };
    QList<ShownBox> boxes;
    // Answers for the next message boxes, in order; when empty, the default button.
    QList<QMessageBox::StandardButton> boxAnswers;
    // Called while a message box "is shown", e.g. to check that the frame is locked.
    std::function<void(const ShownBox&)> onBox;

    QList<FileDialogRequest> fileDialogs;
    QStringList fileAnswers;  // empty string = cancelled
    int fileFilterAnswer = 0; // 0: keep the request's filter index
    // Called while a file dialog "is shown", e.g. to check that the frame is locked.
    std::function<void(const FileDialogRequest&)> onFileDialog;

    struct Launch
    {
        QString program;
        QStringList arguments;
    };
    QList<Launch> launches;
    LaunchResult launchResult = LaunchResult::Started;
    bool realLaunchCheck = false; // true: NotFound when the program is not executable

    // Login dialogs: the requests seen, and the answers in order (none left: cancel).
    struct Credentials
    {
        QString user;
        QString password;
    };
    QList<CredentialsRequest> credentialRequests;
    QList<Credentials> credentialAnswers;

    // Page dialogs: the requests seen; answers in order (none left: OK, no check box).
    QList<PageDialogRequest> pageDialogs;
    QList<PageDialogAnswer> pageDialogAnswers;
    std::function<void(const PageDialogRequest&)> onPageDialog;

    // Print dialogs: the answer gets the printer (e.g. to print into a file).
    int printDialogs = 0;
    std::function<bool(QPrinter*)> printAnswer;

    // True: the dialogs are the real ones, shown and answered on screen (the requests
    // are still recorded).
    bool realDialogs = false;

    QList<DriveEntry> driveList = {{QStringLiteral("/"), QString()},
                                   {QStringLiteral("/media/usb"), QStringLiteral("USB")}};
    QString clipboard;

    QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        ShownBox b{icon, title, text, buttons, defaultButton, m_details};
        boxes << b;
        if (onBox)
            onBox(b);
        if (realDialogs)
            return Platform::messageBox(parent, icon, title, text, buttons, defaultButton);
        return boxAnswers.isEmpty() ? defaultButton : boxAnswers.takeFirst();
    }

    // Answered as any box (so a derived platform's answers apply), its details recorded.
    QMessageBox::StandardButton detailedMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   const QString& details,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) override
    {
        if (realDialogs) {
            boxes << ShownBox{icon, title, text, buttons, defaultButton, details};
            if (onBox)
                onBox(boxes.last());
            return Platform::detailedMessageBox(parent, icon, title, text, details, buttons, defaultButton);
        }
        m_details = details;
        const QMessageBox::StandardButton answer =
            messageBox(parent, icon, title, text, buttons, defaultButton);
        m_details.clear();
        return answer;
    }

    QString saveFileName(QWidget* parent, const FileDialogRequest& r, int* selectedFilterIndex) override
    {
        fileDialogs << r;
        if (onFileDialog)
            onFileDialog(r);
        if (realDialogs)
            return Platform::saveFileName(parent, r, selectedFilterIndex);
        if (selectedFilterIndex)
            *selectedFilterIndex = fileFilterAnswer ? fileFilterAnswer : r.filterIndex;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString openFileName(QWidget* parent, const FileDialogRequest& r) override
    {
        fileDialogs << r;
        if (onFileDialog)
            onFileDialog(r);
        if (realDialogs)
            return Platform::openFileName(parent, r);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }

    LaunchResult startDetached(const QString& program, const QStringList& arguments) override
    {
        launches << Launch{program, arguments};
        if (realLaunchCheck && !isExecutable(program))
            return LaunchResult::NotFound;
        return launchResult;
    }

    bool credentials(QWidget* parent, const CredentialsRequest& r, QString* user, QString* password) override
    {
        credentialRequests << r;
        if (onBox)
            onBox(ShownBox{QMessageBox::Question, QStringLiteral("Anmeldung"), r.host, {}, {}});
        if (realDialogs)
            return Platform::credentials(parent, r, user, password);
        if (credentialAnswers.isEmpty())
            return false;
        const Credentials c = credentialAnswers.takeFirst();
        *user = c.user;
        *password = c.password;
        return true;
    }

    PageDialogAnswer pageDialog(QWidget* parent, const PageDialogRequest& r) override
    {
        pageDialogs << r;
        if (onPageDialog)
            onPageDialog(r);
        if (realDialogs)
            return Platform::pageDialog(parent, r);
        if (!pageDialogAnswers.isEmpty())
            return pageDialogAnswers.takeFirst();
        PageDialogAnswer a;
        a.accepted = true;
        a.value = r.defaultValue;
        return a;
    }

    bool printDialog(QWidget* parent, QPrinter* printer) override
    {
        ++printDialogs;
        if (realDialogs)
            return Platform::printDialog(parent, printer);
        return printAnswer ? printAnswer(printer) : false;
    }

    QList<DriveEntry> drives() override { return driveList; }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }

private:
    QString m_details; // of the detailed box being shown
};
