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

namespace zclient::ui::handover {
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

    PSID userSid() const { return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid; }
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

std::optional<Identity> ourIdentity() {
    return identityOf(::GetCurrentProcessId());
}

// Whether a file owned by `sid` is the user's own.
bool owns(const Identity& identity, PSID sid) {
    if (!sid) return false;
    if (::EqualSid(sid, identity.userSid())) return true;
    // An administrator's files may be owned by the Administrators group.
    return !identity.owner.empty() &&
           ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(identity.owner.data())->Owner);
}

// The process at the other end of a pipe.
std::optional<DWORD> peerProcess(const QLocalSocket& socket, Peer peer) {
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG processId = 0;
    const BOOL known = peer == Peer::Listens ? ::GetNamedPipeServerProcessId(pipe, &processId)
                                             : ::GetNamedPipeClientProcessId(pipe, &processId);
    if (!known) return std::nullopt;
    return processId;
}

}  // namespace

unsigned currentUser() {
    // The user's SID, made a number.
    const auto us = ourIdentity();
    LPWSTR text = nullptr;
    if (!us || !::ConvertSidToStringSidW(us->userSid(), &text)) return 0;
    const std::unique_ptr<void, LocalFreer> held(text);
    const QByteArray hash = QCryptographicHash::hash(QString::fromWCharArray(text).toUtf8(),
                                                     QCryptographicHash::Sha256);
    unsigned number = 0;
    for (int i = 0; i < 4; ++i) number = (number << 8) | static_cast<unsigned char>(hash[i]);
    return number;
}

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

bool isPrivatePlace(const QString& folder) {
    // A folder itself, not a link or junction to one, owned by the user. It
    // is the user's local application data, whose access list is the
    // profile's: the user, SYSTEM and Administrators.
    if (folder.isEmpty()) return false;
    const std::wstring native = QDir::toNativeSeparators(folder).toStdWString();
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> held(descriptor);
    const auto us = ourIdentity();
    return us && owns(*us, owner);
}

bool mayConnect(const HandOverPlace&) {
    // A pipe is no file to look at before connecting: the token of the
    // process at its other end decides (peerIsUs), before a word is sent.
    return true;
}

bool peerIsUs(const QLocalSocket& socket, Peer peer) {
    const auto processId = peerProcess(socket, peer);
    const auto us = ourIdentity();
    const auto them = processId ? identityOf(*processId) : std::nullopt;
    // The SIDs themselves are compared, and the logon sessions.
    return us && them && ::EqualSid(them->userSid(), us->userSid()) && them->session == us->session;
}

void allowPeerSetForegroundWindow(const QLocalSocket& socket) {
    // Windows's focus-stealing prevention gives the foreground only to the
    // process the player started last, and to those it allows.
    if (const auto processId = peerProcess(socket, Peer::Listens))
        ::AllowSetForegroundWindow(*processId);
}

}  // namespace zclient::ui::handover
