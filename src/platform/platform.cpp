#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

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
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Platform::saveFileName(QWidget* parent, const FileDialogRequest& r, int* selectedFilterIndex)
{
    const QStringList filters = r.filter.split(u";;"_s);
    QString selected = filters.value(qMax(0, r.filterIndex - 1));
    QString start = r.directory;
    if (!r.fileName.isEmpty())
        start = QFileInfo(r.fileName).isAbsolute() ? r.fileName : QDir(r.directory).filePath(r.fileName);
    const QFileDialog::Options options =
        r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
    const QString name = QFileDialog::getSaveFileName(parent, r.title, start, r.filter, &selected, options);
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
    if (program.contains(u'/') || program.contains(u'\\'))
        return info.isFile() && info.isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

CommandLine Platform::splitCommand(const QString& text)
{
    QStringList args = QProcess::splitCommand(text);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    return {program, args};
}

CommandLine Platform::internetOptionsCommand()
{
#ifdef Q_OS_WIN
    return {u"rundll32.exe"_s, {u"shell32.dll,Control_RunDLL"_s, u"inetcpl.cpl,,0"_s}};
#else
    struct Candidate
    {
        QString program;
        QStringList arguments;
        bool kde;
    };
    const Candidate candidates[] = {
        {u"gnome-control-center"_s, {u"network"_s}, false},
        {u"systemsettings"_s, {u"kcm_proxy"_s}, true},
        {u"systemsettings5"_s, {u"proxy"_s}, true},
    };
    const bool onKde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(u"KDE"_s, Qt::CaseInsensitive);
    for (const bool wantKde : {onKde, !onKde}) {
        for (const Candidate& c : candidates) {
            if (c.kde != wantKde)
                continue;
            const QString found = QStandardPaths::findExecutable(c.program);
            if (!found.isEmpty())
                return {found, c.arguments};
        }
    }
    return {};
#endif
}

Platform::LaunchResult Platform::startDetached(const QString& program, const QStringList& arguments)
{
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
        if (v.rootPath().startsWith(u"/proc"_s) || v.rootPath().startsWith(u"/sys"_s) ||
            v.rootPath().startsWith(u"/dev"_s) || v.rootPath().startsWith(u"/run"_s) || v.rootPath().startsWith(u"/snap/"_s))
            continue;
        out.append({v.rootPath(), v.displayName() == v.rootPath() ? QString() : v.displayName()});
    }
    return out;
}

QString Platform::clipboardText()
{
    return QApplication::clipboard()->text();
}

void Platform::setClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

bool Platform::credentials(QWidget* parent, const CredentialsRequest& r, QString* user, QString* password)
{
    QDialog dlg(parent);
    dlg.setObjectName(u"frmAnmeldung"_s);
    dlg.setWindowTitle(u"Anmeldung"_s);
    dlg.setMinimumWidth(380);
    auto* layout = new QVBoxLayout(&dlg);
    const QString who = r.proxy ? u"Der Proxy „%1“"_s.arg(r.host) : u"Die Seite „%1“"_s.arg(r.host);
    QString text = who + u" verlangt einen Benutzernamen und ein Kennwort."_s;
    if (!r.realm.isEmpty())
        text += u"\nBereich: %1"_s.arg(r.realm);
    auto* intro = new QLabel(text, &dlg);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    auto* userEdit = new QLineEdit(user ? *user : QString(), &dlg);
    userEdit->setObjectName(u"txtBenutzer"_s);
    userEdit->setAccessibleName(u"Benutzername"_s);
    auto* passEdit = new QLineEdit(&dlg);
    passEdit->setObjectName(u"txtKennwort"_s);
    passEdit->setAccessibleName(u"Kennwort"_s);
    passEdit->setEchoMode(QLineEdit::Password);
    form->addRow(u"&Benutzername:"_s, userEdit);
    form->addRow(u"&Kennwort:"_s, passEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(u"Anmelden"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok) {
        if (user)
            *user = userEdit->text();
        if (password)
            *password = passEdit->text();
    }
    passEdit->clear();
    return ok;
}

PageDialogAnswer Platform::pageDialog(QWidget* parent, const PageDialogRequest& r)
{
    QDialog dlg(parent);
    dlg.setObjectName(u"frmSeitenDialog"_s);
    dlg.setWindowTitle(r.title);
    dlg.setMinimumWidth(380);
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(r.text, &dlg);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    QLineEdit* edit = nullptr;
    if (r.kind == PageDialogRequest::Kind::Prompt) {
        edit = new QLineEdit(r.defaultValue, &dlg);
        edit->setObjectName(u"txtEingabe"_s);
        edit->setAccessibleName(u"Eingabe"_s);
        layout->addWidget(edit);
    }
    QCheckBox* suppress = nullptr;
    if (!r.suppressText.isEmpty()) {
        suppress = new QCheckBox(r.suppressText, &dlg);
        suppress->setObjectName(u"chkUnterdruecken"_s);
        layout->addWidget(suppress);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    if (r.kind != PageDialogRequest::Kind::Alert)
        buttons->addButton(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    PageDialogAnswer a;
    a.accepted = dlg.exec() == QDialog::Accepted || r.kind == PageDialogRequest::Kind::Alert;
    if (edit)
        a.value = edit->text();
    a.suppress = suppress && suppress->isChecked();
    return a;
}

bool Platform::printDialog(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dlg(printer, parent);
    dlg.setWindowTitle(u"Drucken"_s);
    return dlg.exec() == QDialog::Accepted;
}
