#pragma once
// Single instance: the running frame listens on a local socket in a folder that only
// the same user can enter, and a second start of the same installation hands its
// address over that socket and ends. A peer that runs as another user is never sent
// anything.
//
// Receiving side: HookFrame starts the frame's server (and tells whether another
// live instance already holds the name), UnhookFrame closes it, and FrameWndProc
// handles one request on the user-interface thread. Sending side: queryCaptions and
// handOff, which block the second start for at most AnswerTimeoutMs per request.

#include "app/handoffprotocol.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

struct AppGlobals;
class MDIForm1;
class QLocalServer;
class QLocalSocket;

class HandoffServer : public QObject
{
    Q_OBJECT
public:
    enum class [[nodiscard]] StartResult{
        Listening,   // this frame is the one others hand off to
        PeerRunning, // a live instance of this installation answers on the name
        Failed,      // nobody answers and the name could not be taken
    };

    // A child of the frame; `name` is the full socket path, empty when there is no
    // private folder for it (the server then never listens).
    HandoffServer(MDIForm1& frame, const QString& name);
    ~HandoffServer() override;

    // Probes the name, removes a socket file left by a crashed instance (or held by
    // another user), listens with access for this user only. Start-ups racing for
    // the name are serialised by a lock file beside the socket.
    StartResult start();
    void stop();
    bool isListening() const;
    QString name() const { return m_name; }

    // A connection that has not delivered a whole request by then is dropped.
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    // At most this many connections at once, and as many waiting to be taken. One more
    // makes room by dropping the oldest that has not sent a whole request, so peers that
    // stall cannot shut out a real second start; a crowd of real starts fits.
    static constexpr int MaxConnections = 128;

    // A handed-off address waits here and opens once the events at hand are done, in
    // the order they came; while the frame takes none (a modal dialog, the start-up
    // question) it waits until the frame takes them again. False when it cannot wait:
    // too many are waiting already.
    bool keep(const QString& address);
    static constexpr int MaxWaiting = 1000;
    QStringList waiting() const { return m_waiting; }
    // The frame takes hand-offs again: what waits opens once the events at hand are done
    // (start-up finishes first, a dialog's own closing is over).
    void frameUnlocked();

private:
    struct Connection
    {
        HandoffProtocol::Reader reader;
        bool answered = false;
        quint64 order = 0; // when it came, counted
    };
    void onNewConnection();
    void makeRoom();
    void drop(QLocalSocket* socket);
    void onReadyRead(QLocalSocket* socket);
    void answer(QLocalSocket* socket, HandoffProtocol::Kind kind, const QByteArray& payload);
    void openWaiting();

    MDIForm1& m_frame;
    QString m_name;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, Connection> m_connections;
    quint64 m_arrivals = 0;
    int m_requestTimeoutMs = 5000;
    QStringList m_waiting;
    QTimer m_opener;
    bool m_draining = false;
    bool m_opening = false;
};

namespace Handoff {

// How long a second start waits for the running instance to answer one request.
constexpr int AnswerTimeoutMs = 5000;

// The socket of this installation (AppTitle, AppPath) for the current user: in the
// user's runtime folder, else in a folder of our own in the temp folder. Both must
// be folders only this user can enter (see Platform::makePrivateFolder); when
// neither is, the name is empty and `why` says what is wrong.
QString serverName(const AppGlobals& app, QString* why = nullptr);

// Whether a live instance of this user answers on `name` (a quick look, no request).
bool peerRunning(const QString& name);

// Starts the frame's server; the frame owns it. `why` gets the reason when there
// is no private folder for the socket.
HandoffServer::StartResult HookFrame(MDIForm1& frame, QString* why = nullptr);
// Closes the frame's server, if it has one.
void UnhookFrame(MDIForm1& frame);
HandoffServer* serverOf(const MDIForm1& frame);

// Handles one request: Open has `text` open in a new browser window right after the
// request is answered (while the frame takes no hand-offs, once it takes them again)
// and restores a minimised frame with the chosen arrangement; Raise brings the frame
// to the front and restores it when minimised. False when the address will not open.
// A start from a launcher passes the launcher's tokens: the frame comes to the front
// with them and the launcher's busy feedback ends.
bool FrameWndProc(MDIForm1& frame, HandoffProtocol::Kind kind, const QString& text,
                  const QString& startupId = {}, const QString& activationToken = {});
// The frame takes hand-offs again (LockFrame(false)).
void frameUnlocked(MDIForm1& frame);

// Why a request went nowhere.
enum class Failure {
    None,
    NoPeer,      // nobody takes the connection
    NoAnswer,    // the connection was taken, no whole answer came in time
    ForeignPeer, // the peer runs as another user: it was sent nothing
    NoFrame,     // it answered, but shows no frame of this program (yet)
    Refused,     // it answered that the address will not open
    TooLong,     // the address is longer than a request may be: it was sent nothing
};

// The captions the running instance reports; nullopt when nobody answered in time.
std::optional<QStringList> queryCaptions(const QString& name, int timeoutMs = AnswerTimeoutMs,
                                         Failure* failure = nullptr);
// Sends Open or Raise and waits until the running instance has handled it. False
// when nobody answered in time.
bool sendRequest(const QString& name, HandoffProtocol::Kind kind, const QString& text = {},
                 int timeoutMs = AnswerTimeoutMs, Failure* failure = nullptr);
// The launcher's tokens this process was started with (DESKTOP_STARTUP_ID,
// XDG_ACTIVATION_TOKEN), with the address to hand over.
HandoffProtocol::Launch launcherTokens(const QString& commandLine);
// Open or Raise for `launch.address`, as Launched when it carries a token.
bool sendLaunch(const QString& name, const HandoffProtocol::Launch& launch, int timeoutMs = AnswerTimeoutMs,
                Failure* failure = nullptr);
// The second start's part: an address goes onto the clipboard and with an Open
// request; no address asks the running frame to come to the front. Either carries the
// launcher's tokens (launcherTokens).
bool handOff(AppGlobals& app, const QString& name, const QString& commandLine, Failure* failure = nullptr);
// The one line a second start prints when its request to `name` went nowhere.
QString failureText(Failure failure, const QString& name, const QString& commandLine);

} // namespace Handoff
