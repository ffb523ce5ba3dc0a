#include "app/handoff.h"

#include "app/mdiform1.h"
#include "core/textutil.h"
#include "frame/appglobals.h"
#include "platform/platform.h"
#include "platform/windowsystem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using HandoffProtocol::Kind;
using HandoffProtocol::Reader;

HandoffServer::HandoffServer(MDIForm1& frame, const QString& name)
    : QObject(&frame), m_frame(frame), m_name(name)
{
    setObjectName(u"HandoffServer"_s);
    m_opener.setSingleShot(true);
    m_opener.setInterval(0);
    connect(&m_opener, &QTimer::timeout, this, &HandoffServer::openWaiting);
}

HandoffServer::~HandoffServer()
{
    stop();
}

namespace {
bool peerAnswers(const QString& name);
} // namespace

bool Handoff::peerRunning(const QString& name)
{
    return QDir::isAbsolutePath(name) && peerAnswers(name);
}

namespace {
// Only an instance of this user counts: a listener of anyone else is not ours.
bool peerAnswers(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool up = probe.waitForConnected(1000) &&
                    Platform::peerIsThisUser(probe.socketDescriptor(), probe.fullServerName());
    probe.abort();
    return up;
}
} // namespace

HandoffServer::StartResult HandoffServer::start()
{
    if (isListening())
        return StartResult::Listening;
    // No private folder: a name anywhere else could be taken by another user first.
    if (!QDir::isAbsolutePath(m_name))
        return StartResult::Failed;

    // Without the lock two start-ups could both find the name free, and the later
    // listen would silently take the socket file from the earlier one.
    QLockFile lock(m_name + u".lock"_s);
    (void)lock.tryLock(3000); // a lock we cannot get must not keep the program from starting

    if (peerAnswers(m_name))
        return StartResult::PeerRunning;
    // Nobody of ours answers: whatever is left at the name is a crashed instance's socket.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(MaxConnections);
    m_server->setListenBacklogSize(MaxConnections);
    if (!m_server->listen(m_name)) {
        delete m_server;
        m_server = nullptr;
        return StartResult::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &HandoffServer::onNewConnection);
    return StartResult::Listening;
}

void HandoffServer::stop()
{
    if (!m_server)
        return;
    const QList<QLocalSocket*> open = m_connections.keys();
    m_connections.clear();
    for (QLocalSocket* s : open) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool HandoffServer::isListening() const
{
    return m_server && m_server->isListening();
}

void HandoffServer::onNewConnection()
{
    // The server takes one connection each time the event loop turns, and a window is
    // built in between: a crowd of starts would wait behind one window each. Everyone
    // already waiting is taken now (waiting for a connection reports each one here
    // again, which the loop below takes).
    if (m_draining)
        return;
    m_draining = true;
    for (int i = 0; m_server && i < MaxConnections && m_server->waitForNewConnection(0); ++i) {
    }
    m_draining = false;
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (m_connections.size() >= MaxConnections)
            makeRoom();
        Connection connection;
        connection.order = ++m_arrivals;
        m_connections.insert(socket, connection);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
        // A peer that sends half a request and stalls must not hold a slot forever.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            auto it = m_connections.find(socket);
            if (it != m_connections.end() && !it->answered)
                drop(socket);
        });
        timer->start(m_requestTimeoutMs);
        // A request that is there already is answered now, not a turn of the loop later
        // (reading it emits readyRead, connected above).
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
        else
            (void)socket->waitForReadyRead(0);
    }
}

void HandoffServer::makeRoom()
{
    // A request that came whole is answered within moments; the oldest of those still
    // waiting for theirs has stalled longest. Only when every slot is being answered
    // does the oldest of all go.
    QLocalSocket* oldest = nullptr;
    quint64 oldestOrder = 0;
    bool oldestWaits = false;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const bool waits = !it->answered;
        if (!oldest || (waits && !oldestWaits) || (waits == oldestWaits && it->order < oldestOrder)) {
            oldest = it.key();
            oldestOrder = it->order;
            oldestWaits = waits;
        }
    }
    if (oldest)
        drop(oldest);
}

void HandoffServer::drop(QLocalSocket* socket)
{
    m_connections.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HandoffServer::onReadyRead(QLocalSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end()) {
        socket->readAll();
        return;
    }
    const QByteArray bytes = socket->readAll();
    if (it->answered)
        return; // one request per connection; the rest of a flood is dropped
    const Reader::Status st = it->reader.feed(bytes);
    if (st == Reader::Status::Incomplete)
        return;
    it->answered = true;
    const Kind kind = it->reader.kind();
    // A launcher's start carries its tokens before the address.
    std::optional<HandoffProtocol::Launch> launch;
    if (st == Reader::Status::Complete && kind == Kind::Launched)
        launch = HandoffProtocol::decodeLaunch(it->reader.payload());
    else if (st == Reader::Status::Complete)
        if (const std::optional<QString> text = HandoffProtocol::decodeText(it->reader.payload()))
            launch = HandoffProtocol::Launch{{}, {}, *text};
    const bool request =
        kind == Kind::Captions || kind == Kind::Open || kind == Kind::Raise || kind == Kind::Launched;
    if (st == Reader::Status::Malformed || !request || !launch) {
        drop(socket);
        return;
    }
    if (kind == Kind::Captions) {
        answer(socket, Kind::CaptionList,
               HandoffProtocol::encodeCaptions({textutil::shownCaption(m_frame.windowTitle())}));
        return;
    }
    // Restoring the frame may run events in which the frame, and with it this server and
    // the socket, go; answer only what is still there.
    QPointer<QLocalSocket> alive(socket);
    QPointer<HandoffServer> self(this);
    bool handled = false;
    if (kind == Kind::Launched)
        handled = Handoff::FrameWndProc(m_frame, launch->address.isEmpty() ? Kind::Raise : Kind::Open,
                                        launch->address, launch->startupId, launch->activationToken);
    else
        handled = Handoff::FrameWndProc(m_frame, kind, launch->address);
    if (self && alive)
        answer(socket, handled ? Kind::Done : Kind::Refused, {});
}

bool HandoffServer::keep(const QString& address)
{
    if (m_waiting.size() >= MaxWaiting)
        return false;
    m_waiting << address;
    frameUnlocked();
    return true;
}

void HandoffServer::frameUnlocked()
{
    if (m_waiting.isEmpty() || m_opener.isActive() || !m_frame.app().AcceptHandoff)
        return;
    // A timer, not a posted call: posted calls that post the next one would all be run
    // before the loop looks at the sockets again.
    m_opener.start();
}

void HandoffServer::openWaiting()
{
    // A window that opens may lock the frame (a page's own dialog): the rest waits for
    // the next unlock. One window a turn, so that the requests of a crowd of starts are
    // answered in between, not after every window has been built.
    // Claiming the clipboard runs events, in which the timer may come round again.
    if (m_opening || m_waiting.isEmpty() || !m_frame.app().AcceptHandoff)
        return;
    const QString address = m_waiting.takeFirst();
    QPointer<HandoffServer> self(this);
    m_opening = true;
    const auto opened = qScopeGuard([this, self] {
        if (self)
            m_opening = false;
    });
    // The sender's clipboard dies with the sender on X11 and Wayland; holding the same
    // text here keeps the address on the clipboard after the hand-off. (Claiming it runs
    // events, which is why it is not done while a request is being answered.)
    if (!address.isEmpty())
        m_frame.app().platform.setClipboardText(address);
    if (!self || !m_frame.app().AcceptHandoff) {
        if (self)
            m_waiting.prepend(address);
        return;
    }
    m_frame.NewBrowser(address); // empty: the home address
    if (self) {
        m_opening = false;
        frameUnlocked();
    }
}

void HandoffServer::answer(QLocalSocket* socket, Kind kind, const QByteArray& payload)
{
    socket->write(HandoffProtocol::encode(kind, payload));
    // Out at once: left to the event loop, the answer would wait behind the painting
    // of the window just opened, and the second start with it.
    socket->flush();
    socket->disconnectFromServer(); // whatever did not fit goes first
}

namespace Handoff {

QString serverName(const AppGlobals& app, QString* why)
{
    const QFileInfo info(app.AppPath);
    const QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(app.AppPath);
    const quint64 uid = Platform::userId();
    const QString base = HandoffProtocol::socketName(app.AppTitle, path, uid);
    // The toolkit leaves the runtime location empty when it is missing or not
    // private; then a folder of our own, never the shared temp folder itself.
    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        folders << runtime;
    folders << QDir(QDir::tempPath()).filePath(u"tamarex-%1"_s.arg(uid));
    QString reason;
    for (const QString& folder : std::as_const(folders)) {
        if (Platform::makePrivateFolder(folder, &reason))
            return QDir(folder).filePath(base);
    }
    if (why)
        *why = reason;
    return {};
}

HandoffServer* serverOf(const MDIForm1& frame)
{
    return frame.findChild<HandoffServer*>(u"HandoffServer"_s, Qt::FindDirectChildrenOnly);
}

HandoffServer::StartResult HookFrame(MDIForm1& frame, QString* why)
{
    HandoffServer* server = serverOf(frame);
    if (!server)
        server = new HandoffServer(frame, serverName(frame.app(), why));
    return server->start();
}

void UnhookFrame(MDIForm1& frame)
{
    if (HandoffServer* server = serverOf(frame))
        server->stop();
}

namespace {
void restore(MDIForm1& frame)
{
    frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
    frame.show();
    frame.raise();
    frame.activateWindow();
}
} // namespace

bool FrameWndProc(MDIForm1& frame, Kind kind, const QString& text, const QString& startupId,
                  const QString& activationToken)
{
    const bool launched = !startupId.isEmpty() || !activationToken.isEmpty();
    if (kind == Kind::Raise) {
        if (launched)
            windowsystem::prepareLauncherActivation(frame.windowHandle(), startupId, activationToken);
        restore(frame);
        windowsystem::endStartupFeedback(frame.windowHandle(), startupId);
        return true;
    }
    if (kind != Kind::Open)
        return false;
    // Whatever else happens, the launcher stops showing that it waits.
    const auto feedbackEnds = qScopeGuard(
        [&frame, startupId] { windowsystem::endStartupFeedback(frame.windowHandle(), startupId); });
    // It opens as soon as the events at hand are done, or, while a dialog is up, once
    // it is answered. A frame that takes no hand-offs from outside opens it at once.
    bool opens = true;
    if (HandoffServer* server = serverOf(frame))
        opens = server->keep(text);
    else if (frame.app().AcceptHandoff)
        frame.NewBrowser(text);
    else
        opens = false;
    // A launcher's start comes to the front also from behind other windows: its token
    // lets the window system allow that.
    const bool minimized = frame.isMinimized();
    if (launched)
        windowsystem::prepareLauncherActivation(frame.windowHandle(), startupId, activationToken);
    if (minimized || launched)
        restore(frame);
    if (minimized)
        frame.applyArrangement();
    return opens;
}

void frameUnlocked(MDIForm1& frame)
{
    if (HandoffServer* server = serverOf(frame))
        server->frameUnlocked();
}

namespace {
std::optional<Reader> request(const QString& name, Kind kind, const QByteArray& payload, int timeoutMs,
                              Failure* failure)
{
    const auto failed = [failure](Failure why) -> std::optional<Reader> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (failure)
        *failure = Failure::None;
    // The running instance never handles more than it can hold: more than this is
    // dropped unread there, so it is not sent.
    if (quint32(payload.size()) > HandoffProtocol::MaxPayload)
        return failed(Failure::TooLong);
    const QDeadlineTimer deadline(timeoutMs);
    auto left = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    int pause = 5;
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(left()))
            return failed(Failure::NoPeer);
        // Whoever listens there first hears the address: it must be this user.
        if (!Platform::peerIsThisUser(socket.socketDescriptor(), socket.fullServerName())) {
            socket.abort();
            return failed(Failure::ForeignPeer);
        }
        socket.write(HandoffProtocol::encode(kind, payload));
        bool dropped = false; // closed on us before any answer came
        while (socket.bytesToWrite() > 0 && !dropped) {
            if (deadline.hasExpired())
                return failed(Failure::NoAnswer);
            if (!socket.waitForBytesWritten(left()))
                dropped = socket.state() == QLocalSocket::UnconnectedState;
        }
        Reader reader;
        QByteArray received;
        while (!dropped && reader.status() == Reader::Status::Incomplete) {
            if (socket.bytesAvailable() == 0) {
                if (deadline.hasExpired())
                    return failed(Failure::NoAnswer);
                const bool more = socket.waitForReadyRead(left());
                if (!more && socket.bytesAvailable() == 0) {
                    if (socket.state() != QLocalSocket::UnconnectedState || !received.isEmpty())
                        return failed(Failure::NoAnswer);
                    dropped = true;
                    break;
                }
            }
            const QByteArray bytes = socket.readAll();
            received += bytes;
            reader.feed(bytes);
        }
        if (!dropped) {
            if (reader.status() != Reader::Status::Complete)
                return failed(Failure::NoAnswer);
            return reader;
        }
        // A crowd of starts at once: the running instance made room by letting this
        // connection go before it read the request, so nothing was handled. Again, a
        // little later, while there is time.
        if (deadline.remainingTime() <= pause)
            return failed(Failure::NoAnswer);
        QThread::msleep(pause);
        pause = qMin(pause * 2, 200);
    }
}
} // namespace

std::optional<QStringList> queryCaptions(const QString& name, int timeoutMs, Failure* failure)
{
    const std::optional<Reader> r = request(name, Kind::Captions, {}, timeoutMs, failure);
    std::optional<QStringList> captions;
    if (r && r->kind() == Kind::CaptionList)
        captions = HandoffProtocol::decodeCaptions(r->payload());
    if (r && !captions && failure)
        *failure = Failure::NoAnswer; // an answer, but not one to this question
    return captions;
}

bool sendRequest(const QString& name, Kind kind, const QString& text, int timeoutMs, Failure* failure)
{
    const std::optional<Reader> r = request(name, kind, text.toUtf8(), timeoutMs, failure);
    if (r && r->kind() != Kind::Done && failure)
        *failure = r->kind() == Kind::Refused ? Failure::Refused : Failure::NoAnswer;
    return r && r->kind() == Kind::Done;
}

HandoffProtocol::Launch launcherTokens(const QString& commandLine)
{
    return {qEnvironmentVariable("DESKTOP_STARTUP_ID"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN"),
            commandLine};
}

bool sendLaunch(const QString& name, const HandoffProtocol::Launch& launch, int timeoutMs, Failure* failure)
{
    if (launch.startupId.isEmpty() && launch.activationToken.isEmpty())
        return sendRequest(name, launch.address.isEmpty() ? Kind::Raise : Kind::Open, launch.address,
                           timeoutMs, failure);
    const std::optional<Reader> r =
        request(name, Kind::Launched, HandoffProtocol::encodeLaunch(launch), timeoutMs, failure);
    if (r && r->kind() != Kind::Done && failure)
        *failure = r->kind() == Kind::Refused ? Failure::Refused : Failure::NoAnswer;
    return r && r->kind() == Kind::Done;
}

bool handOff(AppGlobals& app, const QString& name, const QString& commandLine, Failure* failure)
{
    if (!commandLine.isEmpty())
        app.platform.setClipboardText(commandLine);
    return sendLaunch(name, launcherTokens(commandLine), AnswerTimeoutMs, failure);
}

QString failureText(Failure failure, const QString& name, const QString& commandLine)
{
    const QString lost = commandLine.isEmpty() ? u"das Fenster wurde nicht nach vorn geholt"_s
                                               : u"die Adresse wurde nicht übergeben"_s;
    switch (failure) {
    case Failure::None:
        break;
    case Failure::NoPeer:
        return u"die laufende Instanz (%1) ist nicht mehr erreichbar; %2."_s.arg(name, lost);
    case Failure::NoAnswer:
        return u"die laufende Instanz (%1) nimmt die Verbindung an, antwortet aber nicht; %2."_s.arg(name,
                                                                                                     lost);
    case Failure::ForeignPeer:
        return u"an %1 wartet ein Programm eines anderen Benutzers; %2."_s.arg(name, lost);
    case Failure::NoFrame:
        return u"die laufende Instanz (%1) zeigt noch kein Programmfenster; %2."_s.arg(name, lost);
    case Failure::TooLong:
        return u"die Adresse ist länger, als die laufende Instanz (%1) annimmt; %2."_s.arg(name, lost);
    case Failure::Refused:
        return u"die laufende Instanz (%1) kann gerade keine weitere Adresse annehmen; %2."_s.arg(name, lost);
    }
    return {};
}

} // namespace Handoff
