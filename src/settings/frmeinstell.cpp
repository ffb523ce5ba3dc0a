/*
 * Lets the user edit the stored preferences in a dialog. The constructor builds the controls and
 * then loads the values into them, in that order; from there on edits live in the controls alone.
 * Saving checks the texts, copies the values into the shared Prefer object, writes its file and
 * only then applies the status bar and session settings and closes. The button for standard values
 * refills the controls without storing anything. Enter and Escape are steered by the event filter
 * together with keyPressEvent(), not by Qt's default buttons.
 */
#include "settings/frmeinstell.h"

#include "core/sitesettings.h"
#include "core/storableaddress.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kTextLimit = 200; // the width of the text fields of Pref.mbp

// setText cuts at the limit: a longer value the preferences hold is shown whole, so
// that OK stores it whole or says why it cannot.
void showWhole(QLineEdit* edit, const QString& text)
{
    // The limit has to go up before the text is set. A value of 260 characters raises it to 260; a
    // later short one brings it back to 200.
    edit->setMaxLength(qMax(kTextLimit, int(text.size())));
    edit->setText(text);
}

int checkValue(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

frmEinstell::frmEinstell(Frame& frame) : QDialog(frame.widget()), m_frame(frame)
{
    setObjectName(u"frmEinstell"_s);
    setWindowTitle(u"Einstellungen"_s);
    buildControls();
    Form_Load();
}

void frmEinstell::buildControls()
{
    const auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    const auto textBox = [this](const QString& name, const QString& accessible) {
        auto* t = new QLineEdit(this);
        t->setObjectName(name);
        t->setAccessibleName(accessible);
        t->setMaxLength(kTextLimit);
        t->setMinimumWidth(320);
        // Sends the keys of this field through eventFilter(). The check boxes and the combo box
        // are not watched, so Enter saves nothing from there.
        t->installEventFilter(this);
        return t;
    };
    const auto checkBox = [this](const QString& name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(name);
        return c;
    };
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Enter and Escape are handled per control, not by a default button.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
        return b;
    };

    Label1 = label(u"Label1"_s, u"Startadresse:"_s);
    Text1 = textBox(u"Text1"_s, u"Startadresse"_s);
    Label2 = label(u"Label2"_s, u"Suchmaschine:"_s);
    Text2 = textBox(u"Text2"_s, u"Suchmaschine"_s);
    Label6 = label(u"Label6"_s, u"E-Mail Anwendung:"_s);
    Text3 = textBox(u"Text3"_s, u"E-Mail Anwendung"_s);
    Command2 = button(u"Command2"_s, u"Suchen..."_s);
    Command2->setAccessibleName(u"E-Mail Anwendung suchen"_s);
    Label4 = label(u"Label4"_s, u"Historie:"_s);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Historie"_s);
    // Save_Click() turns the entry's text into the stored number with toShort(), so each entry
    // must be a plain number up to 32767.
    Combo1->addItems({u"10"_s, u"50"_s, u"100"_s});
    Label5 = label(u"Label5"_s, u"(Einträge maximal)"_s);
    Label3 = label(u"Label3"_s, u"Nach Programmstart:"_s);
    Check2 = checkBox(u"Check2"_s, u"Browser-Fenster öffnen."_s);
    Check5 = checkBox(u"Check5"_s, u"Fenster der letzten Sitzung wiederherstellen."_s);
    Check1 = checkBox(u"Check1"_s, u"Status-Zeile anzeigen."_s);
    Label7 = label(u"Label7"_s, u"Browser-Fenster:"_s);
    Check3 = checkBox(u"Check3"_s, u"Adresszeile einblenden."_s);
    Check4 = checkBox(u"Check4"_s, u"Toolbar einblenden."_s);
    Standard = button(u"Standard"_s, u"&Standard"_s);
    Save = button(u"Save"_s, u"OK"_s);
    Quit = button(u"Quit"_s, u"Abbruch"_s);

    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);
    Label6->setBuddy(Text3);
    Label4->setBuddy(Combo1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const Qt::Alignment labelAlign = Qt::AlignLeft | Qt::AlignVCenter;
    // `row++` stands at the last item of a line, so a label and its field share a row. Fields span
    // columns 1 and 2, except Text3, which leaves column 2 to Command2.
    int row = 0;
    grid->addWidget(Label1, row, 0, labelAlign);
    grid->addWidget(Text1, row++, 1, 1, 2);
    grid->addWidget(Label2, row, 0, labelAlign);
    grid->addWidget(Text2, row++, 1, 1, 2);
    grid->addWidget(Label6, row, 0, labelAlign);
    grid->addWidget(Text3, row, 1);
    grid->addWidget(Command2, row++, 2);
    auto* historyRow = new QHBoxLayout;
    historyRow->setSpacing(8);
    historyRow->addWidget(Combo1);
    historyRow->addWidget(Label5);
    historyRow->addStretch(1);
    grid->addWidget(Label4, row, 0, labelAlign);
    grid->addLayout(historyRow, row++, 1, 1, 2);
    grid->setRowMinimumHeight(row++, 4);
    grid->addWidget(Label3, row, 0, labelAlign);
    grid->addWidget(Check2, row++, 1, 1, 2);
    grid->addWidget(Check5, row++, 1, 1, 2);
    grid->addWidget(Check1, row++, 1, 1, 2);
    grid->setRowMinimumHeight(row++, 4);
    grid->addWidget(Label7, row, 0, labelAlign);
    grid->addWidget(Check3, row++, 1, 1, 2);
    grid->addWidget(Check4, row++, 1, 1, 2);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    const int buttonWidth =
        std::max({Standard->sizeHint().width(), Save->sizeHint().width(), Quit->sizeHint().width(), 90});
    for (QPushButton* b : {Standard, Save, Quit})
        b->setMinimumWidth(buttonWidth);
    buttons->addWidget(Standard);
    buttons->addStretch(1);
    buttons->addWidget(Save);
    buttons->addWidget(Quit);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 12);
    outer->setSpacing(12);
    outer->addLayout(grid);
    outer->addWidget(line);
    outer->addLayout(buttons);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command2);
    setTabOrder(Command2, Combo1);
    setTabOrder(Combo1, Check2);
    setTabOrder(Check2, Check5);
    setTabOrder(Check5, Check1);
    setTabOrder(Check1, Check3);
    setTabOrder(Check3, Check4);
    // The bottom row as it reads, left to right.
    setTabOrder(Check4, Standard);
    setTabOrder(Standard, Save);
    setTabOrder(Save, Quit);
    Text1->setFocus();

    connect(Save, &QPushButton::clicked, this, &frmEinstell::Save_Click);
    connect(Quit, &QPushButton::clicked, this, &frmEinstell::Quit_Click);
    connect(Standard, &QPushButton::clicked, this, &frmEinstell::Standard_Click);
    connect(Command2, &QPushButton::clicked, this, &frmEinstell::Command2_Click);

    // Wider is useful for long addresses; taller only adds empty space.
    const QSize hint = sizeHint();
    // Read after the layouts are filled, or the hint would miss controls. With a hint of 520 by
    // 400 the width can grow from 520, while the height stays fixed at 400.
    setMinimumSize(hint);
    setMaximumHeight(hint.height());
}

void frmEinstell::Form_Load()
{
    const AppGlobals& app = m_frame.app();
    setWindowIcon(app.AppIcon);
    const Prefer& pref = *app.AppPref;
    showWhole(Text1, pref.HomeUrl());
    showWhole(Text2, pref.SearchEngine());
    showWhole(Text3, pref.MailClient());
    // setText() leaves the cursor at the end, which would scroll a long address to its tail;
    // position 0 shows its beginning.
    Text1->setCursorPosition(0);
    Text2->setCursorPosition(0);
    Text3->setCursorPosition(0);

    // A number the list does not offer (a file written elsewhere) is shown as a
    // further entry, so that OK keeps it.
    const QString rows = QString::number(pref.HistoryRows());
    // A stored 100 is found at index 2. A stored 75 is not found, is added as the fourth entry and
    // gets index 3.
    int index = Combo1->findText(rows);
    if (index < 0) {
        Combo1->addItem(rows);
        index = Combo1->count() - 1;
    }
    Combo1->setCurrentIndex(index);

    // The stored status value is a number, and every one but 0 counts as on, so 1 and -1 both tick
    // the box. Saving writes back 1 or 0.
    Check1->setChecked(std::abs(pref.StatusBar()) != 0);
    Check2->setChecked(pref.StartBrowser());
    Check3->setChecked(pref.Adresszeile());
    Check4->setChecked(pref.Toolbar());
    Check5->setChecked(app.AppSession->RestoreLastSession());
}

bool frmEinstell::AreAddressesStorable()
{
    // Pref.mbp cuts what is longer than its field, and an address the code page cannot
    // hold nor be written for with percent escapes would come back as another one.
    const std::pair<QLineEdit*, QString> fields[] = {{Text1, u"Startadresse"_s},
                                                     {Text2, u"Adresse der Suchmaschine"_s}};
    // Stops at the first address that does not fit, so the user gets one message and the focus
    // lands on the field it speaks of.
    for (const auto& [edit, name] : fields) {
        const QString address = edit->text();
        const codepage::AddressFit fit = codepage::fitAddress(address, Prefer::TextWidth);
        if (fit == codepage::AddressFit::Fits)
            continue;
        // What neither fits nor is unencodable is reported as too long. The length given is that
        // of the stored spelling, in which a percent escape takes three characters per byte, so it
        // can exceed the number of characters typed.
        m_frame.message(
            this, QMessageBox::Warning,
            fit == codepage::AddressFit::Unencodable
                ? u"Die %1 enthält Zeichen, die die Einstellungen nicht speichern können (%2), und "
                  u"lässt sich auch nicht gleichwertig mit Prozentzeichen schreiben. Bitte "
                  u"korrigieren Sie die %1."_s.arg(name, codepage::unheldCharacters(address))
                : u"Die %1 ist zu lang: die Einstellungen speichern höchstens %2 Zeichen einer "
                  u"Adresse, gespeichert wären es %3. Bitte kürzen Sie die %1."_s.arg(name)
                      .arg(Prefer::TextWidth)
                      .arg(codepage::storableAddress(address).size()));
        edit->setFocus();
        return false;
    }
    return true;
}

bool frmEinstell::IsMailClientStorable()
{
    // A command is no address: what the code page cannot hold has no other spelling,
    // and a '?' in its place or a cut path would start something else.
    const QString command = Text3->text();
    // An empty text means nothing is wrong. The characters are checked before the length, and the
    // length is that of the command as typed, as no percent escapes are used for it.
    QString problem;
    if (!codepage::canHold(command))
        problem = u"Die Angabe der E-Mail Anwendung enthält Zeichen, die die Einstellungen nicht "
                  u"speichern können (%1). Bitte korrigieren Sie die Angabe der E-Mail Anwendung."_s.arg(
                      codepage::unheldCharacters(command));
    else if (command.size() > Prefer::TextWidth)
        problem =
            u"Die Angabe der E-Mail Anwendung ist zu lang: die Einstellungen speichern höchstens %1 "
            u"Zeichen, es sind %2. Bitte kürzen Sie die Angabe der E-Mail Anwendung."_s.arg(Prefer::TextWidth)
                .arg(command.size());
    if (problem.isEmpty())
        return true;
    m_frame.message(this, QMessageBox::Warning, problem);
    Text3->setFocus();
    return false;
}

// Reached from the OK button and from Enter in the text fields or on OK. A failed check or write
// leaves the dialog open with the user's edits.
void frmEinstell::Save_Click()
{
    if (!AreAddressesStorable() || !IsMailClientStorable())
        return;
    Prefer* pref = m_frame.app().AppPref.get();
    // A full copy, because the setters below change the shared object before it is known whether
    // the file can be written.
    const Prefer before = *pref;
    pref->setHomeUrl(Text1->text());
    pref->setSearchEngine(Text2->text());
    pref->setMailClient(Text3->text());
    pref->setStatusBar(qint16(checkValue(Check1)));
    pref->setStartBrowser(checkValue(Check2) > 0);
    pref->setAdresszeile(checkValue(Check3) > 0);
    pref->setToolbar(checkValue(Check4) > 0);
    pref->setHistoryRows(Combo1->currentText().toShort());

    const FileResult saved = pref->SavePref();
    // Putting the copy back keeps memory and file in step, so settings the user was told are
    // unsaved do not take effect anyway.
    if (!saved) {
        *pref = before;
        m_frame.message(this, QMessageBox::Warning,
                        u"Die Einstellungen konnten nicht gespeichert werden.\n%1"_s.arg(saved.error));
        return;
    }
    m_frame.setStatusVisible(pref->StatusBar() >= 1);
    // Written with the session, within a second.
    m_frame.app().AppSession->setRestoreLastSession(Check5->isChecked());
    accept();
}

void frmEinstell::Quit_Click()
{
    reject();
}

// Changes the controls only: OK stores the standard values, Abbruch still drops them.
void frmEinstell::Standard_Click()
{
    showWhole(Text1, m_frame.app().LizenzPath);
    showWhole(Text2, sitesettings::defaultSearchEngine());
    Text3->clear();
    // Relies on "50" being in the list from buildControls(). Without it findText() gives -1, the
    // box goes blank and saving would store 0.
    Combo1->setCurrentIndex(Combo1->findText(u"50"_s));
    for (QCheckBox* c : {Check1, Check2, Check3, Check4})
        c->setChecked(true);
    Check5->setChecked(false);
}

void frmEinstell::Command2_Click()
{
    FileDialogRequest request;
    request.title = u"E-Mail Anwendung auswählen..."_s;
#ifdef Q_OS_WIN
    request.filter = u"Anwendung (*.exe)"_s;
#else
    // Programs here carry no extension.
    request.filter = u"Anwendung (*)"_s;
#endif
    request.filterIndex = 1;
    request.fileName = m_commonDialogFileName;
    // Picking an existing program is the point: no question about replacing it.
    request.confirmOverwrite = false;
    // Without an earlier choice the search starts in the folder of the program now in the field.
    // "/usr/bin/mailer -new" is split first, so the folder is /usr/bin and the arguments do not
    // disturb the path.
    if (m_commonDialogFileName.isEmpty()) {
        const QString program = Platform::splitCommand(Text3->text()).program;
        const QFileInfo info(program);
        // A bare or relative name would be resolved against the current directory, which says
        // nothing about where the program lives; the folder then stays empty.
        if (info.isAbsolute() && info.dir().exists())
            request.directory = info.absolutePath();
    }

    // The lambda limits the FrameLock to the time the file dialog is open; it ends before the
    // field is changed.
    const QString chosen = [&] {
        const FrameLock lock(m_frame);
        return m_frame.app().platform.saveFileName(this, request);
    }();

    // Like the dialog component, a cancelled search leaves the last name in place.
    if (!chosen.isEmpty())
        m_commonDialogFileName = chosen;
    // Shown whole, however long: OK says when the preferences cannot hold it.
    if (!m_commonDialogFileName.isEmpty())
        showWhole(Text3, m_commonDialogFileName);
}

bool frmEinstell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool escape = key == Qt::Key_Escape;
        // Save counts among the editing controls because Enter stores from there too. On the other
        // three buttons Enter does nothing, while Escape closes from any watched control.
        const bool editing = watched == Text1 || watched == Text2 || watched == Text3 || watched == Save;
        const bool otherButton = watched == Quit || watched == Standard || watched == Command2;
        if (enter && editing)
            Save_Click();
        else if (escape && (editing || otherButton))
            Quit_Click();
        // The key goes on as usual.
    }
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused control did not use. QDialog itself would click a default button
// on Enter and reject on Escape, also from the check boxes, so these keys stop here.
void frmEinstell::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape act only where the controls above say so.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
