#pragma once
// The questions a web page makes the program ask: logins, certificate errors, the
// page's own alert/confirm/prompt dialogs and permission requests. Engine-free; the
// engine adapter calls it and acts on the answers. Every dialog goes through the
// platform layer with the frame locked around it.

#include "platform/platform.h"

#include <QHash>
#include <QObject>
#include <QString>

class Frame;
class QWidget;

class PageDialogs : public QObject
{
    Q_OBJECT
public:
    explicit PageDialogs(Frame& frame, QObject* parent = nullptr);

    // One page's dialog count and whether the user has ended its dialogs.
    struct PageState
    {
        int shown = 0;
        bool suppressed = false;
    };
    // From this many dialogs of one page on, the dialog offers to end them.
    static constexpr int kDialogsBeforeOffer = 3;

    void alert(QWidget* parent, PageState& state, const QString& host, const QString& text);
    // False when cancelled or suppressed.
    bool confirm(QWidget* parent, PageState& state, const QString& host, const QString& text);
    // False when cancelled or suppressed; otherwise *result holds the input.
    bool prompt(QWidget* parent, PageState& state, const QString& host, const QString& text,
                const QString& defaultValue, QString* result);

    // False when the user cancels the login.
    bool authenticate(QWidget* parent, const CredentialsRequest& request, QString* user, QString* password);

    // Tells the user why the page was not loaded. Returns true only when the error
    // may be overridden and the user chose to go on (the default is not to).
    bool certificateError(QWidget* parent, const QString& host, const QString& description, bool overridable);

    // A page asks to use a feature (camera, location, ...). Asked once per origin and
    // feature for the life of this object; denied by default. `featureText` completes
    // "Die Seite „…“ möchte …".
    bool permission(QWidget* parent, const QString& origin, int feature, const QString& featureText);

private:
    PageDialogAnswer show(QWidget* parent, PageState& state, PageDialogRequest request);

    Frame& m_frame;
    QHash<QString, bool> m_permissions;
};
