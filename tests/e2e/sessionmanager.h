#pragma once
// A session manager of the test's own, speaking XSMP through libSM as a desktop's does:
// it listens on a local ICE socket only (its address goes into SESSION_MANAGER of the
// program under test), takes one client and, when the test says so, asks it to save
// itself for a logout (with or without leave to ask the user), grants the interaction
// it requests, and tells it that the logout was cancelled or that it must die.

#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>

// Part of the transport layer libICE is built on, and how an X server's -nolisten
// works: with it the manager listens on no network port, only on its local socket.
extern "C" int _IceTransNoListen(const char* protocol);

class TestSessionManager : public QObject
{
public:
    // What the client has said since the last saveYourself().
    bool registered = false;
    bool interactRequested = false;
    bool interactDone = false;
    bool cancelShutdown = false;
    bool saveYourselfDone = false;
    bool saveSucceeded = false;
    bool closed = false;

    // SESSION_MANAGER for the client; empty (and `error` says why) when it cannot listen.
    QString listen(QString* error)
    {
        for (const char* network : {"tcp", "inet", "inet6"})
            (void)_IceTransNoListen(network);
        // libICE's own handler ends the process on a connection that broke; the client
        // going away is a case the tests see.
        IceSetIOErrorHandler([](IceConn) {});
        char why[256] = {};
        if (!SmsInitialize("tamarex-test", "1", &TestSessionManager::newClient, this,
                           &TestSessionManager::localOnly, sizeof why, why) ||
            !IceListenForConnections(&m_listenCount, &m_listen, sizeof why, why)) {
            *error = QString::fromLocal8Bit(why);
            return {};
        }
        for (int i = 0; i < m_listenCount; ++i) {
            IceSetHostBasedAuthProc(m_listen[i], &TestSessionManager::localOnly);
            auto* n =
                new QSocketNotifier(IceGetListenConnectionNumber(m_listen[i]), QSocketNotifier::Read, this);
            IceListenObj obj = m_listen[i];
            connect(n, &QSocketNotifier::activated, this, [this, obj] { accept(obj); });
        }
        char* ids = IceComposeNetworkIdList(m_listenCount, m_listen);
        const QString address = QString::fromLocal8Bit(ids);
        std::free(ids);
        return address;
    }

    // A logout: save yourself, then shut down. `mayAsk`: the client may ask the user.
    void saveYourself(bool mayAsk)
    {
        interactRequested = interactDone = cancelShutdown = saveYourselfDone = saveSucceeded = false;
        SmsSaveYourself(m_client, SmSaveBoth, True, mayAsk ? SmInteractStyleAny : SmInteractStyleNone, False);
    }
    void shutdownCancelled() { SmsShutdownCancelled(m_client); }
    void die() { SmsDie(m_client); }

private:
    static Bool localOnly(char* hostName)
    {
        return hostName && (qstrncmp(hostName, "local/", 6) == 0 || qstrncmp(hostName, "unix/", 5) == 0);
    }

    void accept(IceListenObj obj)
    {
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(obj, &status);
        if (!ice)
            return;
        IceConnectStatus connected;
        while ((connected = IceConnectionStatus(ice)) == IceConnectPending)
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                break;
        if (connected != IceConnectAccepted) {
            IceCloseConnection(ice);
            return;
        }
        auto* n = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this, ice, n] {
            const IceProcessMessagesStatus s = IceProcessMessages(ice, nullptr, nullptr);
            if (s == IceProcessMessagesSuccess)
                return;
            n->setEnabled(false);
            n->deleteLater();
            if (s == IceProcessMessagesIOError) {
                // The client went without saying goodbye.
                if (m_client && SmsGetIceConnection(m_client) == ice) {
                    SmsCleanUp(m_client);
                    m_client = nullptr;
                    closed = true;
                }
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
            }
        });
    }

    static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char**)
    {
        auto* self = static_cast<TestSessionManager*>(data);
        self->m_client = conn;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
                SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        cb->register_client = {&TestSessionManager::registerClient, data};
        cb->interact_request = {[](SmsConn c, SmPointer d, int) {
                                    static_cast<TestSessionManager*>(d)->interactRequested = true;
                                    SmsInteract(c);
                                },
                                data};
        cb->interact_done = {[](SmsConn, SmPointer d, Bool cancel) {
                                 auto* m = static_cast<TestSessionManager*>(d);
                                 m->interactDone = true;
                                 m->cancelShutdown = cancel;
                             },
                             data};
        cb->save_yourself_request = {[](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, data};
        cb->save_yourself_phase2_request = {[](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); }, data};
        cb->save_yourself_done = {[](SmsConn, SmPointer d, Bool success) {
                                      auto* m = static_cast<TestSessionManager*>(d);
                                      m->saveYourselfDone = true;
                                      m->saveSucceeded = success;
                                  },
                                  data};
        cb->close_connection = {[](SmsConn c, SmPointer d, int count, char** reasons) {
                                    auto* m = static_cast<TestSessionManager*>(d);
                                    SmFreeReasons(count, reasons);
                                    SmsCleanUp(c);
                                    m->m_client = nullptr;
                                    m->closed = true;
                                },
                                data};
        cb->set_properties = {[](SmsConn, SmPointer, int count, SmProp** props) {
                                  for (int i = 0; i < count; ++i)
                                      SmFreeProperty(props[i]);
                                  std::free(props);
                              },
                              data};
        cb->delete_properties = {[](SmsConn, SmPointer, int count, char** names) {
                                     for (int i = 0; i < count; ++i)
                                         std::free(names[i]);
                                     std::free(names);
                                 },
                                 data};
        cb->get_properties = {[](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); }, data};
        return 1;
    }

    static Status registerClient(SmsConn conn, SmPointer data, char* previousId)
    {
        std::free(previousId);
        char* id = SmsGenerateClientID(conn);
        const Status ok = id && SmsRegisterClientReply(conn, id);
        std::free(id);
        static_cast<TestSessionManager*>(data)->registered = ok;
        return ok;
    }

    IceListenObj* m_listen = nullptr;
    int m_listenCount = 0;
    SmsConn m_client = nullptr;
};
