/*
 * Lets the user enter or change one bookmark's name, address and description, and hands the texts
 * to the archive window, which does the storing. The constructor builds and wires the fields;
 * Form_Load then has to run with IsNew already set, since it chooses between a blank form and the
 * selected bookmark. Button clicks and keys caught by eventFilter both end in Ok_Click or
 * Cancel_Click, and Ok_Click writes only after its checks have passed. When editing, the texts
 * noted by TakeBookmark later tell ModifyBookmark which fields were touched.
 */
#include "archive/frmbmproperty.h"

#include "archive/archivefiles.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/infolimit.h"
#include "core/storableaddress.h"
#include "core/twips.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "platform/platform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmBMProperty::frmBMProperty(frmBook& book) : QDialog(&book), m_book(book)
{
    setObjectName(u"frmBMProperty"_s);
    setWindowTitle(u"Bookmark - Eigenschaften"_s);
    setModal(true);
    const qreal dpi = book.frame().widget()->logicalDpiX();
    const auto tw = [dpi](int t) { return twips::toPixels(t, dpi); };

    Label1 = new QLabel(u"Name:"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Text1->setAccessibleName(u"Name:"_s);
    Label1->setBuddy(Text1);

    Label2 = new QLabel(u"URL:"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(u"Text2"_s);
    Text2->setAccessibleName(u"URL:"_s);
    Label2->setBuddy(Text2);
    // The limits stop typing only: a longer stored text is shown whole, can be shortened
    // and is never cut.
    for (auto [edit, limit] : {std::pair{Text1, NameLimit}, {Text2, UrlLimit}}) {
        edit->setMaxLength(limit);
        // The maximum follows an overlong text downwards: an address stored with 250 characters
        // starts with a maximum of 250, cut to 240 it can't grow past 240 again, and below 200 the
        // normal limit holds.
        connect(edit, &QLineEdit::textChanged, this, [edit = edit, limit = limit](const QString& text) {
            edit->setMaxLength(qMax(limit, int(text.size())));
        });
    }

    Label3 = new QLabel(u"Beschreibung:"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Text3 = new QPlainTextEdit(this);
    Text3->setObjectName(u"Text3"_s);
    Text3->setAccessibleName(u"Beschreibung:"_s);
    Text3->setTabChangesFocus(true);
    Label3->setBuddy(Text3);
    // QPlainTextEdit has no maximum length of its own, so the limit is enforced after each change
    // by cutting the excess out again.
    connect(Text3, &QPlainTextEdit::textChanged, this, &frmBMProperty::limitInfo);

    Ok = new QPushButton(u"Ok"_s, this);
    Ok->setObjectName(u"Ok"_s);
    Ok->setAccessibleName(u"Ok"_s);
    Cancel = new QPushButton(u"Abbruch"_s, this);
    Cancel->setObjectName(u"Cancel"_s);
    Cancel->setAccessibleName(u"Abbruch"_s);
    // Neither is the default button: Enter and Esc follow the key rules.
    for (QPushButton* b : {Ok, Cancel}) {
        // A push button inside a QDialog is auto-default unless told otherwise, and Enter would
        // then press it without passing through eventFilter's rules.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Ok, &QPushButton::clicked, this, &frmBMProperty::Ok_Click);
    connect(Cancel, &QPushButton::clicked, this, &frmBMProperty::Cancel_Click);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Ok);
    setTabOrder(Ok, Cancel);
    // The filter sits on each widget that can take the focus, because a key press goes there first
    // and the field could use it up before the dialog sees it.
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, Text2, Text3, Ok, Cancel})
        w->installEventFilter(this);

    // The design's places at the default font, as layouts: at a larger one the labels,
    // fields and buttons take the room their texts need and the dialog grows with them.
    for (QLineEdit* e : {Text1, Text2})
        e->setMinimumWidth(tw(4155));
    Text3->setMinimumSize(tw(4155), tw(1095));
    for (QPushButton* b : {Ok, Cancel})
        b->setMinimumSize(tw(1095), tw(345));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(0);
    const std::pair<QLabel*, QWidget*> rows[] = {{Label1, Text1}, {Label2, Text2}, {Label3, Text3}};
    for (const auto& [label, field] : rows) {
        if (label != Label1)
            fields->addSpacing(tw(165));
        fields->addWidget(label);
        fields->addSpacing(tw(15));
        // Only the description has a stretch factor, so extra height goes to it while the one-line
        // fields keep theirs.
        fields->addWidget(field, field == Text3 ? 1 : 0);
    }
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(tw(75));
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(tw(150), tw(150), tw(150), tw(135));
    layout->setSpacing(tw(315));
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    // The design size is a lower bound: where larger fonts make the layout ask for more, sizeHint
    // wins.
    resize(QSize(tw(5865), tw(3180)).expandedTo(sizeHint()));
}

void frmBMProperty::Form_Load()
{
    setWindowIcon(m_book.frame().app().AppIcon);
    Text1->clear();
    Text2->clear();
    Text3->clear();
    if (IsNew) {
        setWindowTitle(u"Bookmark - Hinzufügen"_s);
        Text2->setText(u"http://"_s);
    } else {
        setWindowTitle(u"Bookmark - Eigenschaften"_s);
        // The bookmark comes from the tree's selection at this moment. If the node yields none,
        // the fields stay empty and ModifyBookmark later does nothing.
        QTreeWidgetItem* node = m_book.TreeView1()->selectedNode();
        CurThema = m_book.folderOf(node);
        CurBookmark = m_book.bookmarkOf(node);
        if (CurBookmark)
            TakeBookmark(*CurBookmark);
    }
    Text1->setFocus();
}

void frmBMProperty::TakeBookmark(const Bookmark& bookmark)
{
    const auto show = [](QLineEdit* edit, int limit, const QString& text) {
        edit->setMaxLength(qMax(limit, int(text.size()))); // setText would cut at the limit
        edit->setText(text);
    };
    show(Text1, NameLimit, bookmark.Titel());
    show(Text2, UrlLimit, bookmark.Url());
    setInfoText(bookmark.Info());
    // Read back from the widgets, not from the bookmark, because ModifyBookmark compares with what
    // the widgets return. A description stored with CR LF never equals toPlainText, which has LF
    // alone, and would count as edited.
    m_shownTitel = Text1->text();
    m_shownUrl = Text2->text();
    m_shownInfo = Text3->toPlainText();
}

void frmBMProperty::setInfoText(const QString& info)
{
    QString plain = info;
    plain.replace(u"\r\n"_s, u"\n"_s);
    // Without the flag, setPlainText would trigger limitInfo while m_infoLength still belongs to
    // the previous text, and a longer stored description would be cut to 360.
    m_limiting = true; // a text the program sets is not typing
    Text3->setPlainText(plain);
    m_limiting = false;
    // This length becomes the allowance for later typing: a description stored with 400 characters
    // may be edited up to 400, not just 360.
    m_infoLength = infolimit::storedLength(plain);
}

QString frmBMProperty::infoText() const
{
    QString info = Text3->toPlainText();
    info.replace(u"\n"_s, u"\r\n"_s);
    return info;
}

// Runs after every change of the description. The allowance is the larger of 360 and the last
// accepted length, so it only shrinks for an overlong text: from 400 down to 380 it becomes 380,
// and from 350 it is 360 again.
void frmBMProperty::limitInfo()
{
    if (m_limiting)
        return;
    // Typing may not pass the limit, nor grow a stored text that is already beyond it.
    const int allowed = qMax(InfoLimit, m_infoLength);
    const QString plain = Text3->toPlainText();
    const int length = infolimit::storedLength(plain);
    if (length <= allowed) {
        m_infoLength = length;
        return;
    }
    // The removals below change the text and so call this method again; the flag makes those inner
    // calls return at once.
    m_limiting = true;
    // The cursor position is passed along because after typing or pasting it stands right behind
    // the new text, which tells where the excess came in.
    const infolimit::Cut cut = infolimit::cutToLimit(plain, Text3->textCursor().position(), allowed);
    QTextCursor c = Text3->textCursor();
    c.setPosition(int(cut.from));
    c.setPosition(int(cut.to), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // A second piece, reaching to the end of the text, is removed only when tailFrom is not
    // negative. Its position is applied after the first removal, so it counts in the already
    // shortened text.
    if (cut.tailFrom >= 0) {
        c.setPosition(int(cut.tailFrom));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // textCursor() hands out a copy, so the caret moves to the place of the last removal only when
    // the copy is set back.
    Text3->setTextCursor(c);
    m_infoLength = infolimit::storedLength(Text3->toPlainText());
    m_limiting = false;
}

// The description may stay empty. Nothing is trimmed, so a name of blanks counts as filled in.
bool frmBMProperty::IsInputComplete() const
{
    return !Text1->text().isEmpty() && !Text2->text().isEmpty();
}

// Looks only in the folder of the selected node, not in the whole archive, and compares exactly,
// including upper and lower case. Without a folder there is nothing to clash with.
bool frmBMProperty::IsUrlNew() const
{
    const auto thema = m_book.folderOf(m_book.TreeView1()->selectedNode());
    const auto col = thema ? thema->colBookmark() : nullptr;
    if (!col)
        return true;
    const QString url = Text2->text();
    // Stored, an address beyond the code page is in its percent-encoded form.
    const QString stored = codepage::storableAddress(url);
    for (const auto& b : *col) {
        // An empty stored form means there is nothing to compare, so it must not match a bookmark
        // whose address is empty.
        if (b->Url() == url || (!stored.isEmpty() && b->Url() == stored))
            return false;
    }
    return true;
}

// Treats the texts differently: an address that doesn't fit is refused outright, while losses in
// name or description are left to the user's decision.
bool frmBMProperty::IsStorable()
{
    Frame& frame = m_book.frame();
    // An address the code page cannot hold is stored percent-encoded, the same
    // address; one that cannot be written so either would come back as another one.
    // The folder file cuts what is longer than its field: that would be another address.
    const QString url = Text2->text();
    // The width applies to the address as stored. Percent-encoding turns one character into three
    // or more, so an address within the typing limit can still be too long here.
    const codepage::AddressFit fit = codepage::fitAddress(url, archivefiles::UrlWidth);
    if (fit != codepage::AddressFit::Fits) {
        frame.message(
            this, QMessageBox::Warning,
            fit == codepage::AddressFit::Unencodable
                ? u"Die Adresse enthält Zeichen, die das Archiv nicht speichern kann (%1), und lässt "
                  u"sich auch nicht gleichwertig mit Prozentzeichen schreiben. Bitte korrigieren Sie "
                  u"die Adresse."_s.arg(codepage::unheldCharacters(url))
                : u"Die Adresse ist zu lang: das Archiv speichert höchstens %1 Zeichen einer Adresse, "
                  u"gespeichert wären es %2. Bitte kürzen Sie die Adresse."_s.arg(archivefiles::UrlWidth)
                      .arg(codepage::storableAddress(url).size()));
        Text2->setFocus();
        return false;
    }
    // Names and descriptions have no such form: say which characters become "?".
    const QString unheld = codepage::unheldCharacters(Text1->text() + Text3->toPlainText());
    if (unheld.isEmpty())
        return true;
    QStringList shown;
    // Goes by whole code points: an emoji takes two QChars, and listing those one by one would
    // show two broken halves.
    for (const char32_t c : unheld.toUcs4())
        shown << QString::fromUcs4(&c, 1);
    const QString text =
        u"Diese Zeichen in Name oder Beschreibung kann das Archiv nicht speichern, sie werden "
        u"als \u201E?\u201C gespeichert: %1\nTrotzdem übernehmen ?"_s.arg(shown.join(u' '));
    // No is preselected because a Yes loses characters for good; the question about an existing
    // address in Ok_Click loses nothing and preselects Yes.
    return frame.message(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) == QMessageBox::Yes;
}

void frmBMProperty::Ok_Click()
{
    Frame& frame = m_book.frame();
    if (!IsInputComplete()) {
        frame.message(this, QMessageBox::Critical, u"Feld darf nicht leer sein."_s);
        if (Text1->text().isEmpty())
            Text1->setFocus();
        else
            Text2->setFocus();
        return;
    }
    if (!IsStorable())
        return;
    bool proceed = true;
    // Asked for new bookmarks only. When editing, the bookmark is itself in the folder, so an
    // unchanged address would be reported as its own duplicate.
    if (IsNew && !IsUrlNew()) {
        const QString text =
            u"Die Url: "_s + Text2->text() + u" existiert bereits,"_s + u" trotzdem übernehmen ?"_s;
        proceed = frame.message(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) == QMessageBox::Yes;
    }
    if (!proceed)
        return;
    if (IsNew) {
        // Refused (the user has been told why): the input stays for another try.
        if (!AddBookmark())
            return;
    } else {
        ModifyBookmark();
    }
    accept();
}

void frmBMProperty::Cancel_Click()
{
    reject();
}

bool frmBMProperty::AddBookmark()
{
    return m_book.AddBkmToArchive(Text1->text(), Text2->text(), infoText());
}

void frmBMProperty::ModifyBookmark()
{
    if (!CurBookmark)
        return;
    // A field the user left alone gives back the stored text exactly, line breaks and
    // all, whatever a text field makes of it.
    const Bookmark& b = *CurBookmark;
    // Each field is decided separately. A stored description with a bare LF, for example, would
    // come back from infoText with CR LF; left untouched, it is passed on as stored even if the
    // name was changed.
    m_book.UpdateBookmark(*CurBookmark, Text1->text() == m_shownTitel ? b.Titel() : Text1->text(),
                          Text2->text() == m_shownUrl ? b.Url() : Text2->text(),
                          Text3->toPlainText() == m_shownInfo ? b.Info() : infoText());
}

bool frmBMProperty::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        Cancel_Click();
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter in the description is left out so that it starts a new line there. Returning true uses
    // up the key, so neither the field nor the dialog acts on it a second time.
    if (enter && (watched == Text1 || watched == Text2 || watched == Ok)) {
        Ok_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
