#pragma once
// How the program ends when the system ends it rather than the user: a signal (SIGTERM
// at a shutdown or logout, SIGHUP, SIGINT), the session manager's logout, the display
// going away. main() holds one for the program's whole life; start-up hands it the
// frame once the frame runs.
//
// - A signal, or the session manager's final "die": the frame stores everything
//   without asking (MDIForm1::endBySystem) and every event loop ends, also that of a
//   box or dialog open now, which is left unanswered. At start-up's question about a
//   crashed session, start-up ends at once and stores nothing, so the session file
//   stays as it was and the next start asks again.
// - The session manager's logout: where it lets the program ask, the questions of a
//   normal close; "Abbrechen" there cancels the logout. Where it does not, everything
//   is stored without asking. The program goes on running until the manager says die.
// - The display going away, which the toolkit answers with exit(1): the archive's
//   changes and the preferences are stored, and the session stays marked running so
//   the next start offers its windows back.

#include <QObject>
#include <QPointer>

class AppGlobals;
class MDIForm1;
class QSessionManager;

class SystemEnd : public QObject
{
public:
    explicit SystemEnd(AppGlobals& app);
    ~SystemEnd() override;
    SystemEnd(const SystemEnd&) = delete;
    SystemEnd& operator=(const SystemEnd&) = delete;

    void setFrame(MDIForm1* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();
    void commitData(QSessionManager& manager);
    static void displayGone();

    AppGlobals& m_app;
    QPointer<MDIForm1> m_frame;
    bool m_ended = false;
};
