#include "browser/pagedialogs.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Brackets a modal dialog with LockFrame(true/false), also when it throws.
struct FrameLock
{
    explicit FrameLock(const PageDialogs::Lock& lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock(true);
    }
    ~FrameLock()
    {
        if (m_lock)
            m_lock(false);
    }
    const PageDialogs::Lock& m_lock;
};

QString pageSays(const QString& host, const QString& text)
{
    const QString who = host.isEmpty() ? u"Die Seite meldet:"_s : u"Die Seite „%1“ meldet:"_s.arg(host);
    return who + u"\n\n"_s + text;
}

} // namespace

PageDialogs::PageDialogs(Platform* platform, Lock lock, QObject* parent)
    : QObject(parent), m_platform(platform), m_lock(std::move(lock))
{
}

QMessageBox::StandardButton PageDialogs::box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    if (!m_platform)
        return def;
    FrameLock lock(m_lock);
    return m_platform->messageBox(parent, icon, u"Meldung"_s, text, buttons, def);
}

PageDialogAnswer PageDialogs::show(QWidget* parent, PageState& state, PageDialogRequest request)
{
    PageDialogAnswer none; // what a suppressed dialog answers: OK for alerts, cancel otherwise
    none.accepted = request.kind == PageDialogRequest::Kind::Alert;
    if (state.suppressed || !m_platform)
        return none;
    ++state.shown;
    request.title = u"Meldung"_s;
    if (state.shown > kDialogsBeforeOffer)
        request.suppressText = u"Weitere Dialoge dieser Seite unterdrücken"_s;
    PageDialogAnswer a;
    {
        FrameLock lock(m_lock);
        a = m_platform->pageDialog(parent, request);
    }
    if (a.suppress && !request.suppressText.isEmpty())
        state.suppressed = true;
    return a;
}

void PageDialogs::alert(QWidget* parent, PageState& state, const QString& host, const QString& text)
{
    PageDialogRequest r;
    r.kind = PageDialogRequest::Kind::Alert;
    r.text = pageSays(host, text);
    (void)show(parent, state, r);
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
    if (a.accepted && result)
        *result = a.value;
    return a.accepted;
}

bool PageDialogs::authenticate(QWidget* parent, const CredentialsRequest& request, QString* user, QString* password)
{
    if (!m_platform)
        return false;
    FrameLock lock(m_lock);
    return m_platform->credentials(parent, request, user, password);
}

bool PageDialogs::certificateError(QWidget* parent, const QString& host, const QString& description, bool overridable)
{
    QString text = u"Die Verbindung zu „%1“ ist nicht sicher:\n%2\n\nDie Seite wurde nicht geladen."_s.arg(host, description);
    if (!overridable) {
        box(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    text += u"\n\nMöchten Sie trotzdem fortfahren? Das wird nicht empfohlen."_s;
    return box(parent, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool PageDialogs::permission(QWidget* parent, const QString& origin, int feature, const QString& featureText)
{
    const QString key = QString::number(feature) + u' ' + origin;
    const auto known = m_permissions.constFind(key);
    if (known != m_permissions.constEnd())
        return known.value();
    // Remembered before asking, so that a repeated request during the question is denied.
    m_permissions.insert(key, false);
    const bool granted =
        box(parent, QMessageBox::Question, u"Die Seite „%1“ möchte %2.\n\nErlauben?"_s.arg(origin, featureText),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    m_permissions.insert(key, granted);
    return granted;
}
