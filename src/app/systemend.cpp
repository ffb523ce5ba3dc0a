#include "app/systemend.h"

#include "app/mdiform1.h"
#include "frame/appglobals.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdlib>

namespace {
// The one instance that signals and the exit hook reach; the platform takes its
// handler once per process, tests make one instance after another.
SystemEnd* current = nullptr;
} // namespace

SystemEnd::SystemEnd(AppGlobals& app) : m_app(app)
{
    current = this;
    static const bool installed = [] {
        Platform::onTerminationRequest([] {
            if (current)
                current->end();
        });
        // The toolkit ends the process with exit() when its display connection breaks.
        std::atexit(&SystemEnd::displayGone);
        return true;
    }();
    Q_UNUSED(installed);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, &SystemEnd::commitData);
        connect(gui, &QGuiApplication::saveStateRequest, this, [](QSessionManager& manager) {
            // The manager would start us again with "-session <id>", which the command
            // line takes for an address; the program brings its windows back itself.
            manager.setRestartHint(QSessionManager::RestartNever);
        });
        gui->installEventFilter(this);
    }
}

SystemEnd::~SystemEnd()
{
    if (current == this)
        current = nullptr;
}

void SystemEnd::setFrame(MDIForm1* frame)
{
    m_frame = frame;
}

void SystemEnd::end()
{
    m_app.EndAsked = true;
    if (m_frame && !m_ended) {
        m_ended = true;
        m_frame->endBySystem();
    }
    // Every event loop ends: the main one, and that of a box or dialog open now, which
    // must not keep the program waiting for an answer nobody gives.
    QCoreApplication::exit(0);
}

void SystemEnd::commitData(QSessionManager& manager)
{
    manager.setRestartHint(QSessionManager::RestartNever);
    if (!m_frame || m_ended)
        return;
    // allowsInteraction() waits until the manager lets this program ask.
    const bool mayAsk = manager.allowsInteraction();
    if (!m_frame->prepareForLogout(mayAsk))
        manager.cancel();
    if (mayAsk)
        manager.release();
}

bool SystemEnd::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager's "die" reaches the application as the window system's
    // request to quit. It ends as a signal does: closing the windows instead would ask
    // the logout's questions once more, with nobody there to answer.
    if (event->type() == QEvent::Quit && event->spontaneous() && watched == QCoreApplication::instance()) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SystemEnd::displayGone()
{
    // Reached through exit() while the frame still runs: the toolkit lost its display.
    // After a normal end main() has destroyed the frame and this object by now.
    if (current && current->m_frame && !current->m_ended) {
        current->m_ended = true;
        current->m_frame->keepForNextStart();
    }
}
