#pragma once
// The wire format between a second start and the running instance, and the title
// search over the captions a running frame reports. QtCore only, so it is tested
// without a display or a socket.
//
// A message is a 10-byte header followed by its payload:
//   "TMRX" | version (1 byte, = 1) | kind (1 byte) | payload length (4 bytes, big-endian)
// One request per connection; the running instance answers each request once and
// closes the connection.
//
//   request        payload                      answer
//   Captions 'C'   empty                        CaptionList 'L': the frame captions
//   Open     'O'   the address, UTF-8           Done 'D' once the window is open, or
//                                               once it is sure to open (a dialog is
//                                               up: it opens when that is answered);
//                                               Refused 'X' when it will not open
//   Raise    'R'   empty                        Done 'D'
//   Launched 'S'   a Launch (below)             Done 'D'
//
// Launched is Open (an address) or Raise (none) from a start a launcher made: the
// running instance comes to the front with the launcher's tokens and ends its busy
// feedback. Its payload: a 4-byte big-endian length and the X11 startup id
// (DESKTOP_STARTUP_ID), the same for the Wayland activation token
// (XDG_ACTIVATION_TOKEN), then the address; all UTF-8, either token may be empty.
// Open and Raise stay as they were, for every start without a token.
//
// CaptionList payload: a 4-byte big-endian count, then per caption a 4-byte length
// and its UTF-8 bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace HandoffProtocol {

enum class Kind : quint8 {
    Captions = 'C',
    Open = 'O',
    Raise = 'R',
    Launched = 'S',
    CaptionList = 'L',
    Done = 'D',
    Refused = 'X',
};

constexpr int HeaderSize = 10;
// Far above any real address (100,000 characters are at most 300,000 bytes) and low
// enough that a peer cannot make the running instance buffer without bound.
constexpr quint32 MaxPayload = 1u << 20;

QByteArray encode(Kind kind, const QByteArray& payload = {});

// Collects the bytes of one message as they arrive.
class Reader
{
public:
    enum class Status { Incomplete, Complete, Malformed };

    // Adds bytes and says whether a whole message is there. Once Complete or
    // Malformed, further bytes change nothing (one message per connection).
    Status feed(const QByteArray& bytes);
    Status status() const { return m_status; }
    Kind kind() const { return m_kind; }
    const QByteArray& payload() const { return m_payload; }

private:
    Status check();

    QByteArray m_buffer;
    QByteArray m_payload;
    Kind m_kind = Kind::Done;
    Status m_status = Status::Incomplete;
};

// Strict UTF-8: text that does not decode cleanly is refused, never guessed at.
std::optional<QString> decodeText(const QByteArray& bytes);

// A caption travels cut to this many characters (a pair of surrogates stays whole), so
// that no page title can make the answer too big to be read. Both sides search in the
// cut form, so the searches below find the same windows as over the whole captions.
constexpr qsizetype MaxCaption = 4096;
QString boundedCaption(const QString& caption);

// Each caption goes in its bounded form; decoding bounds them too, whatever a peer sent.
QByteArray encodeCaptions(const QStringList& captions);
std::optional<QStringList> decodeCaptions(const QByteArray& payload);

// The full caption of the first window whose caption begins with `prefix`
// (case-sensitive), or `prefix` itself when none does. Compared in the bounded forms.
QString FindAppWindow(const QString& prefix, const QStringList& captions);
// Whether one caption equals `title` exactly, in the bounded forms.
bool findWindowExact(const QString& title, const QStringList& captions);

// What a start from a launcher hands over.
struct Launch
{
    QString startupId;       // X11 startup notification
    QString activationToken; // Wayland activation
    QString address;         // empty: come to the front
    bool operator==(const Launch&) const = default;
};
QByteArray encodeLaunch(const Launch& launch);
// nullopt for a payload that does not hold exactly the three parts in clean UTF-8.
std::optional<Launch> decodeLaunch(const QByteArray& payload);

// The local socket name of one installation for one user: derived from the title,
// the user id and the program folder, so installations and users never meet.
QString socketName(const QString& appTitle, const QString& appPath, quint64 userId);

} // namespace HandoffProtocol
