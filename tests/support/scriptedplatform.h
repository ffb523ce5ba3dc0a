#pragma once
// The platform layer with every dialog answered by the test and every program start
// recorded instead of performed.

#include "app/platform.h"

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
    };
    QList<ShownBox> boxes;
    // Answers for the next message boxes, in order; when empty, the default button.
    QList<QMessageBox::StandardButton> boxAnswers;
    // Called while a message box "is shown", e.g. to check that the frame is locked.
    std::function<void(const ShownBox&)> onBox;

    QList<FileDialogRequest> fileDialogs;
    QStringList fileAnswers; // empty string = cancelled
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

    QList<DriveEntry> driveList = {{QStringLiteral("/"), QString()}, {QStringLiteral("/media/usb"), QStringLiteral("USB")}};
    QString clipboard;

    QMessageBox::StandardButton messageBox(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        ShownBox b{icon, title, text, buttons, defaultButton};
        boxes << b;
        if (onBox)
            onBox(b);
        return boxAnswers.isEmpty() ? defaultButton : boxAnswers.takeFirst();
    }

    QString saveFileName(QWidget*, const FileDialogRequest& r, int* selectedFilterIndex) override
    {
        fileDialogs << r;
        if (onFileDialog)
            onFileDialog(r);
        if (selectedFilterIndex)
            *selectedFilterIndex = fileFilterAnswer ? fileFilterAnswer : r.filterIndex;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString openFileName(QWidget*, const FileDialogRequest& r) override
    {
        fileDialogs << r;
        if (onFileDialog)
            onFileDialog(r);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }

    LaunchResult startDetached(const QString& program, const QStringList& arguments) override
    {
        launches << Launch{program, arguments};
        if (realLaunchCheck && !isExecutable(program))
            return LaunchResult::NotFound;
        return launchResult;
    }

    QList<DriveEntry> drives() override { return driveList; }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }
};
