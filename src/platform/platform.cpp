/*
 * Puts the program's dialogs, its starts of other programs, the drive list and the clipboard on
 * top of Qt. Each dialog method builds its dialog inside an OwnedDialog, runs it modally and turns
 * the outcome into a plain value. While a dialog runs, its parent window can go and take it along,
 * so controls may be read only after Accepted or a check of alive(). Nothing is kept here between
 * calls.
 */
#include "platform/platform.h"

#include "platform/windowsystem.h"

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
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

// On Linux a volume at /media/stick labelled DATA reads "/media/stick [DATA]"; without a label the
// root path stands alone. On Windows "c:/" labelled Data becomes "C: [Data]".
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

namespace {

// Every dialog is made on the heap and owned by the window it belongs to, never by a
// stack frame: when that window goes while the dialog is open (the frame is quit from
// outside, a page closes its window), the dialog goes with it and its exec() ends as
// cancelled, instead of the window deleting an object on somebody's stack.
template <typename Dialog> class OwnedDialog
{
public:
    // The arguments go straight to the dialog's constructor, so the parent window stands where
    // that class expects it: last for QMessageBox, first for QFileDialog.
    template <typename... Args>
    explicit OwnedDialog(Args&&... args) : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    // When the window already deleted the dialog the pointer reads null, and deleting null does
    // nothing, so the dialog is not freed twice.
    ~OwnedDialog() { delete m_dialog.data(); }
    OwnedDialog(const OwnedDialog&) = delete;
    OwnedDialog& operator=(const OwnedDialog&) = delete;

    Dialog* operator->() const { return m_dialog.data(); }
    Dialog* get() const { return m_dialog.data(); }
    // The dialog's result; QDialog::Rejected when it went with its window.
    int exec()
    {
        const int result = m_dialog->exec();
        return m_dialog ? result : int(QDialog::Rejected);
    }
    // False once the dialog went with its window: its controls are gone too.
    bool alive() const { return !m_dialog.isNull(); }

private:
    // QPointer sets itself to null when the object is destroyed, whoever deletes it; exec(),
    // alive() and the destructor all rest on that.
    QPointer<Dialog> m_dialog;
};

// What Esc answers: the button that cancels, else the one that says no, else the only one.
QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons)
{
    // The order is the priority: Yes, No and Cancel together give Cancel, Yes and No give No, and
    // Ok alone gives Ok.
    for (const QMessageBox::StandardButton b :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close, QMessageBox::Ok}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

} // namespace

// Returns the button pressed. If the parent window goes meanwhile, escapeAnswer() picks one of the
// offered buttons, so callers need no extra case for it.
QMessageBox::StandardButton Platform::messageBox(QWidget* parent, QMessageBox::Icon icon,
                                                 const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    OwnedDialog<QMessageBox> box(icon, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    box->setTextFormat(Qt::PlainText);
    // Called through the arrow, on the message box itself: its result is a button value. The
    // wrapper's exec() would give QDialog::Rejected for a lost dialog, which is no button, so that
    // case is handled by alive() below.
    const int result = box->exec();
    if (!box.alive())
        return escapeAnswer(buttons);
    return static_cast<QMessageBox::StandardButton>(result);
}

QMessageBox::StandardButton Platform::detailedMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& title, const QString& text,
                                                         const QString& details,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    OwnedDialog<QMessageBox> box(icon, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    box->setTextFormat(Qt::PlainText);
    box->setDetailedText(details);
    const int result = box->exec();
    if (!box.alive())
        return escapeAnswer(buttons);
    return static_cast<QMessageBox::StandardButton>(result);
}

QString Platform::saveFileName(QWidget* parent, const FileDialogRequest& r, int* selectedFilterIndex)
{
    const QStringList filters = r.filter.split(u";;"_s);
    QString start = r.directory;
    // An absolute file name wins over the directory. Otherwise the two are joined: "list.txt" in
    // "/home/user" starts the dialog at "/home/user/list.txt".
    if (!r.fileName.isEmpty())
        start = QFileInfo(r.fileName).isAbsolute() ? r.fileName : QDir(r.directory).filePath(r.fileName);
    OwnedDialog<QFileDialog> dlg(parent, r.title, start, r.filter);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    if (!r.confirmOverwrite)
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
    // The preset folder and file name come with `start`, as the dialog splits it.
    dlg->selectNameFilter(filters.value(qMax(0, r.filterIndex - 1)));
    // Starts with the requested number, so a cancelled dialog reports that one back unchanged.
    int filterIndex = r.filterIndex;
    QString name;
    if (dlg.exec() == QDialog::Accepted) {
        name = dlg->selectedFiles().value(0);
        // With "Text (*.txt);;All (*)" a choice of the second entry has index 1 and reports 2. A
        // filter not found in the list gives -1 and so 0.
        filterIndex = int(filters.indexOf(dlg->selectedNameFilter())) + 1;
    }
    if (selectedFilterIndex)
        *selectedFilterIndex = filterIndex;
    return name;
}

QString Platform::openFileName(QWidget* parent, const FileDialogRequest& r)
{
    OwnedDialog<QFileDialog> dlg(parent, r.title, r.fileName.isEmpty() ? r.directory : r.fileName, r.filter);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    return dlg.exec() == QDialog::Accepted ? dlg->selectedFiles().value(0) : QString();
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
    // takeFirst() must not run on an empty list, which is what an empty or blank text gives. The
    // text "/opt/my mail/run" -n, with the quotes, gives the program /opt/my mail/run and the
    // argument -n.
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
    // The variable can hold several names separated by colons, so KDE is searched for inside it.
    // Unset, it reads as empty and counts as not KDE.
    const bool onKde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(u"KDE"_s, Qt::CaseInsensitive);
    // Two passes over the table: first the tools of the desktop in use, then the others as a
    // fallback. Within a pass the table's order decides, so systemsettings is tried before
    // systemsettings5.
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

// The check comes first because QProcess reports just true or false and could not say that the
// program is missing.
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
        static const QList<QByteArray> skip = {
            "proc",        "sysfs",   "devtmpfs", "devpts", "cgroup",     "cgroup2",  "securityfs", "debugfs",
            "tracefs",     "pstore",  "bpf",      "mqueue", "hugetlbfs",  "configfs", "fusectl",    "autofs",
            "binfmt_misc", "overlay", "squashfs", "nsfs",   "rpc_pipefs", "efivarfs"};
        if (skip.contains(fs))
            continue;
        // tmpfs is not in the list above, so mounts of that type in system folders such as /run
        // are dropped by their path, while one elsewhere stays.
        if (v.rootPath().startsWith(u"/proc"_s) || v.rootPath().startsWith(u"/sys"_s) ||
            v.rootPath().startsWith(u"/dev"_s) || v.rootPath().startsWith(u"/run"_s) ||
            v.rootPath().startsWith(u"/snap/"_s))
            continue;
        // displayName() falls back to the root path for a volume without a name; kept as label, it
        // would make the menu read "/ [/]".
        out.append({v.rootPath(), v.displayName() == v.rootPath() ? QString() : v.displayName()});
    }
    return out;
}

QString Platform::clipboardText()
{
    return QApplication::clipboard()->text();
}

// Tries three times at most and then returns without a report. On X11 the time refresh processes
// pending events other than user input, so timers and queued slots of this program can run inside
// this call.
void Platform::setClipboardText(const QString& text)
{
    // A clipboard claim carries the time of the last event this program saw; one older
    // than the current owner's claim is ignored by the window system. Fresh time first,
    // then claim, and again if another program still holds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        windowsystem::refreshServerTime();
        QApplication::clipboard()->setText(text);
        if (windowsystem::clipboardHeldHere())
            return;
    }
}

// `user` is both the preset and the result, `password` only a result, and either may be null. Both
// are written after Anmelden alone; a cancel leaves them as they were.
bool Platform::credentials(QWidget* parent, const CredentialsRequest& r, QString* user, QString* password)
{
    OwnedDialog<QDialog> dlg(parent);
    dlg->setObjectName(u"frmAnmeldung"_s);
    dlg->setWindowTitle(u"Anmeldung"_s);
    dlg->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dlg.get());
    const QString who = r.proxy ? u"Der Proxy „%1“"_s.arg(r.host) : u"Die Seite „%1“"_s.arg(r.host);
    QString text = who + u" verlangt einen Benutzernamen und ein Kennwort."_s;
    if (!r.realm.isEmpty())
        text += u"\nBereich: %1"_s.arg(r.realm);
    auto* intro = new QLabel(text, dlg.get());
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    auto* userEdit = new QLineEdit(user ? *user : QString(), dlg.get());
    userEdit->setObjectName(u"txtBenutzer"_s);
    userEdit->setAccessibleName(u"Benutzername"_s);
    auto* passEdit = new QLineEdit(dlg.get());
    passEdit->setObjectName(u"txtKennwort"_s);
    passEdit->setAccessibleName(u"Kennwort"_s);
    passEdit->setEchoMode(QLineEdit::Password);
    form->addRow(u"&Benutzername:"_s, userEdit);
    form->addRow(u"&Kennwort:"_s, passEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg.get());
    buttons->button(QDialogButtonBox::Ok)->setText(u"Anmelden"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg.get(), &QDialog::reject);
    layout->addWidget(buttons);
    // A known user name is kept; the password is what is asked for.
    (user && !user->isEmpty() ? passEdit : userEdit)->setFocus();
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Once the window took the dialog, passEdit and userEdit point to deleted objects, so this
    // return must stay ahead of the uses below.
    if (!dlg.alive())
        return false;
    if (ok) {
        if (user)
            *user = userEdit->text();
        if (password)
            *password = passEdit->text();
    }
    // The typed password is taken out of the field on both ways out, accepted or cancelled.
    passEdit->clear();
    return ok;
}

PageDialogAnswer Platform::pageDialog(QWidget* parent, const PageDialogRequest& r)
{
    OwnedDialog<QDialog> dlg(parent);
    dlg->setObjectName(u"frmSeitenDialog"_s);
    dlg->setWindowTitle(r.title);
    dlg->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dlg.get());
    auto* label = new QLabel(r.text, dlg.get());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    QLineEdit* edit = nullptr;
    if (r.kind == PageDialogRequest::Kind::Prompt) {
        edit = new QLineEdit(r.defaultValue, dlg.get());
        edit->setObjectName(u"txtEingabe"_s);
        edit->setAccessibleName(u"Eingabe"_s);
        // Typing replaces the page's proposal; the cursor keys keep it.
        edit->selectAll();
        edit->setFocus();
        layout->addWidget(edit);
    }
    QCheckBox* suppress = nullptr;
    if (!r.suppressText.isEmpty()) {
        suppress = new QCheckBox(r.suppressText, dlg.get());
        suppress->setObjectName(u"chkUnterdruecken"_s);
        layout->addWidget(suppress);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dlg.get());
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    if (r.kind != PageDialogRequest::Kind::Alert)
        buttons->addButton(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg.get(), &QDialog::reject);
    layout->addWidget(buttons);
    PageDialogAnswer a;
    const bool accepted = dlg.exec() == QDialog::Accepted;
    // An alert asks nothing, so closing it with Esc counts as OK too. This is set before the check
    // of alive(), so an alert also counts as accepted when its window goes.
    a.accepted = accepted || r.kind == PageDialogRequest::Kind::Alert;
    if (!dlg.alive())
        return a; // went with its window: cancelled, nothing typed, nothing suppressed
    // Filled in after a cancel as well, so `accepted` has to be read before the value is used.
    if (edit)
        a.value = edit->text();
    a.suppress = suppress && suppress->isChecked();
    return a;
}

bool Platform::printDialog(QWidget* parent, QPrinter* printer)
{
    OwnedDialog<QPrintDialog> dlg(printer, parent);
    dlg->setWindowTitle(u"Drucken"_s);
    return dlg.exec() == QDialog::Accepted;
}
