/*
 * Words the questions a page raises, has them shown through the frame or the platform layer and
 * returns the user's answer. The page's script dialogs share one path, show, which counts them in
 * the caller's PageState and stops showing them once the user has ended them; logins, certificate
 * errors and permissions bypass that count. Calls return only after the answer, so a caller must
 * expect its own window to be closed meanwhile. Permission answers are shared by the pages that
 * use this object.
 */
#include "browser/pagedialogs.h"

#include "frame/appglobals.h"
#include "frame/frame.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString pageSays(const QString& host, const QString& text)
{
    // The page's text is appended, not passed through arg(), so a "%1" in it stays as written.
    const QString who = host.isEmpty() ? u"Die Seite meldet:"_s : u"Die Seite „%1“ meldet:"_s.arg(host);
    return who + u"\n\n"_s + text;
}

} // namespace

PageDialogs::PageDialogs(Frame& frame, QObject* parent) : QObject(parent), m_frame(frame) {}

PageDialogAnswer PageDialogs::show(QWidget* parent, PageState& state, PageDialogRequest request)
{
    PageDialogAnswer none; // what a suppressed dialog answers: OK for alerts, cancel otherwise
    none.accepted = request.kind == PageDialogRequest::Kind::Alert;
    if (state.suppressed)
        return none;
    ++state.shown;
    request.title = u"Meldung"_s;
    // The dialog is already counted here: the first three come without the offer, the fourth (4 >
    // 3) is the first to have it.
    if (state.shown > kDialogsBeforeOffer)
        request.suppressText = u"Weitere Dialoge dieser Seite unterdrücken"_s;
    PageDialogAnswer a;
    {
        const FrameLock lock(m_frame);
        a = m_frame.app().platform.pageDialog(parent, request);
    }
    // Written after the dialog has closed, so the caller must keep the state alive until show
    // returns.
    if (a.suppress && !request.suppressText.isEmpty())
        state.suppressed = true;
    return a;
}

void PageDialogs::alert(QWidget* parent, PageState& state, const QString& host, const QString& text)
{
    PageDialogRequest r;
    r.kind = PageDialogRequest::Kind::Alert;
    r.text = pageSays(host, text);
    (void)show(parent, state, r); // an alert has nothing to answer
}

bool PageDialogs::confirm(QWidget* parent, PageState& state, const QString& host, const QString& text)
{
    PageDialogRequest r;
    r.kind = PageDialogRequest::Kind::Confirm;
    r.text = pageSays(host, text);
    return show(parent, state, r).accepted;
}

bool PageDialogs::prompt(QWidget* parent, PageState& state, const QString& host, const QString& text,
                         const QString& defaultValue, QString* result)
{
    PageDialogRequest r;
    r.kind = PageDialogRequest::Kind::Prompt;
    r.text = pageSays(host, text);
    r.defaultValue = defaultValue;
    const PageDialogAnswer a = show(parent, state, r);
    // On cancel or suppression *result keeps its old value; a null result is allowed.
    if (a.accepted && result)
        *result = a.value;
    return a.accepted;
}

bool PageDialogs::authenticate(QWidget* parent, const CredentialsRequest& request, QString* user,
                               QString* password)
{
    const FrameLock lock(m_frame);
    return m_frame.app().platform.credentials(parent, request, user, password);
}

bool PageDialogs::certificateError(QWidget* parent, const QString& host, const QString& description,
                                   bool overridable)
{
    // Both values go into one arg() call, so a "%2" inside the host would not be replaced.
    QString text = u"Die Verbindung zu „%1“ ist nicht sicher:\n%2\n\nDie Seite wurde nicht geladen."_s.arg(
        host, description);
    if (!overridable) {
        m_frame.message(parent, QMessageBox::Warning, text);
        return false;
    }
    text += u"\n\nMöchten Sie trotzdem fortfahren? Das wird nicht empfohlen."_s;
    return m_frame.message(parent, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) == QMessageBox::Yes;
}

bool PageDialogs::permission(QWidget* parent, const QString& origin, int feature, const QString& featureText)
{
    // The number comes first and has no space in it, so two different pairs cannot give the same
    // key.
    const QString key = QString::number(feature) + u' ' + origin;
    const auto known = m_permissions.constFind(key);
    if (known != m_permissions.constEnd())
        return known.value();
    // Remembered before asking, so that a repeated request during the question is denied.
    m_permissions.insert(key, false);
    const bool granted =
        m_frame.message(parent, QMessageBox::Question,
                        u"Die Seite „%1“ möchte %2.\n\nErlauben?"_s.arg(origin, featureText),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    // Replaces the provisional denial. A refusal is kept as well, so the page cannot ask again.
    m_permissions.insert(key, granted);
    return granted;
}
