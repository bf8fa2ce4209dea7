// The hand-over on Windows: the server is a named pipe, per user and logon
// session; the lock lives in the user's local application data; and the
// process at the other end of a pipe is checked by its token, not trusted
// for knowing the pipe's name.
#include <windows.h>

// After windows.h, which they build on.
#include <aclapi.h>
#include <sddl.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop/HandOverPlatform.h"

namespace zclient::ui {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// One piece of a token's information, as the system lays it out.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> data(size);
    if (size == 0 || !::GetTokenInformation(token, kind, data.data(), size, &size)) return {};
    return data;
}

// Who a process runs as, and in which logon session.
struct Identity {
    std::vector<unsigned char> user;   // TOKEN_USER
    std::vector<unsigned char> owner;  // TOKEN_OWNER: what new files get as their owner
    DWORD session = 0;
};

std::optional<Identity> identityOf(DWORD processId) {
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE rawToken = nullptr;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY, &rawToken)) return std::nullopt;
    const Handle token(rawToken);
    Identity identity{tokenInformation(token.get(), TokenUser),
                      tokenInformation(token.get(), TokenOwner), 0};
    // The session is read off the token already open: ProcessIdToSessionId
    // would need more rights on the process than a client started as
    // administrator grants a normal one, and the player's second start would
    // then open a second client instead of bringing this one back.
    DWORD size = 0;
    if (identity.user.empty() ||
        !::GetTokenInformation(token.get(), TokenSessionId, &identity.session,
                               sizeof identity.session, &size))
        return std::nullopt;
    return identity;
}

PSID userSid(const Identity& identity) {
    return reinterpret_cast<const TOKEN_USER*>(identity.user.data())->User.Sid;
}

std::optional<Identity> ourIdentity() {
    return identityOf(::GetCurrentProcessId());
}

// The user's SID, made a number for the server's name.
unsigned userNumber(const Identity& identity) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(userSid(identity), &text)) return 0;
    const std::unique_ptr<void, LocalFreer> held(text);
    const QByteArray hash = QCryptographicHash::hash(QString::fromWCharArray(text).toUtf8(),
                                                     QCryptographicHash::Sha256);
    unsigned number = 0;
    for (int i = 0; i < 4; ++i) number = (number << 8) | static_cast<unsigned char>(hash[i]);
    return number;
}

bool owns(const Identity& identity, PSID sid) {
    if (!sid) return false;
    if (::EqualSid(sid, userSid(identity))) return true;
    // An administrator's files may be owned by the Administrators group.
    return !identity.owner.empty() &&
           ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(identity.owner.data())->Owner);
}

// The process at the other end of a pipe.
std::optional<DWORD> peerProcess(const QLocalSocket& socket, handover::Peer peer) {
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG processId = 0;
    const BOOL known = peer == handover::Peer::Listens
                           ? ::GetNamedPipeServerProcessId(pipe, &processId)
                           : ::GetNamedPipeClientProcessId(pipe, &processId);
    if (!known) return std::nullopt;
    return processId;
}

}  // namespace

PathFacts PathFacts::of(const QString& path) {
    PathFacts facts;
    if (path.isEmpty()) return facts;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
    facts.exists = true;
    // A link or junction is reported as itself, never followed.
    facts.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
        const std::unique_ptr<void, LocalFreer> held(descriptor);
        const auto us = ourIdentity();
        const unsigned ours = us ? userNumber(*us) : 0;
        facts.owner = us && owns(*us, owner) ? ours : ~ours;
    } else {
        facts.owner = ~currentUser();
    }
    // Windows has no permission bits. The user's local application data
    // inherits the profile's access list (the user, SYSTEM, Administrators).
    facts.mode = 0700;
    return facts;
}

unsigned currentUser() {
    const auto us = ourIdentity();
    return us ? userNumber(*us) : 0;
}

namespace handover {

QString placeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return folder;
}

QString defaultPlatform() {
    // One window system here; the logon session, in the pipe's name, parts desktops.
    return QStringLiteral("windows");
}

QString serverAddress(const HandOverPlace& place) {
    // Pipe names are machine-wide: the logon session keeps two sessions of a
    // user (a second desktop, a remote one) apart. Qt adds "\\.\pipe\".
    const auto us = ourIdentity();
    return place.name + QStringLiteral("-s%1").arg(us ? us->session : 0);
}

PathFacts serverFacts(const HandOverPlace&) {
    // A pipe is no file to look at: connecting tells, and the peer check decides.
    PathFacts facts;
    facts.exists = true;
    facts.isSocket = true;
    facts.owner = currentUser();
    facts.mode = 0600;
    return facts;
}

std::optional<PeerFacts> peerFacts(const QLocalSocket& socket, Peer peer) {
    const auto processId = peerProcess(socket, peer);
    const auto us = ourIdentity();
    const auto them = processId ? identityOf(*processId) : std::nullopt;
    if (!us || !them) return std::nullopt;
    // The SIDs themselves are compared; the number only reports the outcome.
    const unsigned ours = userNumber(*us);
    const unsigned user = ::EqualSid(userSid(*them), userSid(*us)) ? ours : ~ours;
    return PeerFacts{user, static_cast<unsigned>(them->session)};
}

void letPeerComeForward(const QLocalSocket& socket) {
    // Windows gives the front only to the process the player started last,
    // and to those it allows.
    if (const auto processId = peerProcess(socket, Peer::Listens))
        ::AllowSetForegroundWindow(*processId);
}

PeerFacts ourFacts() {
    const auto us = ourIdentity();
    if (!us) return {0, 0};
    return {userNumber(*us), static_cast<unsigned>(us->session)};
}

}  // namespace handover
}  // namespace zclient::ui
