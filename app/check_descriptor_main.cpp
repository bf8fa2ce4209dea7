// zclient-check-descriptor: the operator's check of a menu descriptor, from a
// file, standard input or the descriptor server itself, as the client would
// apply it (core::checkDescriptor).

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zclient/core/address.h"
#include "zclient/core/caption.h"
#include "zclient/core/descriptor_check.h"
#include "zclient/core/http_fetch.h"
#include "zclient/core/startup.h"
#include "zclient/core/texts.h"
#include "zclient/core/user_locale.h"

namespace {

constexpr std::string_view kProgram = "zclient-check-descriptor";
constexpr int kNotChecked = 3;  // a wrong command line, or nothing to read

constexpr std::string_view kUsage =
    "usage: zclient-check-descriptor [--id ID] FILE|URL|-\n"
    "\n"
    "Applies a menu descriptor as the client does and prints what the players get,\n"
    "then every slip found, one a line, as FILE:LINE:COLUMN: SEVERITY: TEXT [NAME].\n"
    "\n"
    "  FILE     the descriptor in a file\n"
    "  -        the descriptor on standard input\n"
    "  URL      the descriptor server, as the client is built with it (scheme, host,\n"
    "           optional port): asked as the client asks it,\n"
    "           URL/zclient/menu.php?id=ID&version=2\n"
    "  --id ID  the client id to ask for (the client's first argument); -1 without it\n"
    "\n"
    "Exit status: 0 applied without \"Update GUI error.\" and no warning; 1 applied,\n"
    "with warnings; 2 the client fails (the line where it stops is named); 3 nothing\n"
    "was checked.\n";

// The server's address as the client is built with it: nothing after the
// host and port but an optional "/", which goes.
std::optional<std::string> serverBase(std::string_view url) {
    const std::size_t host = url.find("://") + 3;
    const std::size_t rest = url.find_first_of("/?#", host);
    if (host == url.size() || rest == host) return std::nullopt;
    if (rest == std::string_view::npos) return std::string(url);
    if (rest + 1 != url.size() || url[rest] != '/') return std::nullopt;
    return std::string(url.substr(0, rest));
}

int notChecked(const std::string& why) {
    std::cerr << kProgram << ": " << why << "\n" << kUsage;
    return kNotChecked;
}

}  // namespace

int main(int argc, char* argv[]) {
    namespace core = zclient::core;
    // Captions match as the client matches them: in the user's locale.
    core::takeUserLocale();
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    const core::CaptionMatcher matcher(core::isFarEastLocale(locale ? locale : ""));

    std::vector<std::string> idArgs;  // the client's command line, as far as the id goes
    std::vector<std::string> operands;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            std::cout << kUsage;
            return 0;
        } else if (options && arg == "--id") {
            if (i + 1 == argc) return notChecked("--id needs a value");
            idArgs = {argv[++i]};
        } else if (options && arg.rfind("--id=", 0) == 0) {
            idArgs = {std::string(arg.substr(5))};
        } else if (options && arg == "--") {
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return notChecked("unknown option " + std::string(arg));
        } else {
            operands.emplace_back(arg);
        }
    }
    if (operands.size() != 1) return notChecked("give one FILE, URL or -");
    const std::string& operand = operands.front();

    std::string name;
    std::string bytes;
    if (operand == "-") {
        name = "<stdin>";
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) return notChecked("cannot read standard input");
    } else if (core::isWebAddress(operand)) {
        const auto base = serverBase(operand);
        if (!base) {
            return notChecked(
                "give the server's address without a path (scheme, host, optional port): " +
                operand);
        }
        // The client's own request: its address, headers and limits.
        name = core::descriptorAddress(*base, core::clientId(idArgs));
        const core::FetchResult reply = core::httpGet(name);
        if (!reply.ok) {
            std::cout << name << ": error: the request failed (" << reply.error
                      << "): the client shows \"" << core::kConnectionErrorText
                      << "\" and applies no descriptor [request]\n";
            return core::kCheckFails;
        }
        bytes = reply.body;
    } else {
        name = operand;
        std::error_code error;
        if (std::filesystem::is_directory(operand, error)) {
            return notChecked("cannot read " + operand + ": a folder");
        }
        std::ifstream file(operand, std::ios::binary);
        if (!file) return notChecked("cannot read " + operand + ": " + std::strerror(errno));
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) return notChecked("cannot read " + operand);
    }

    const core::DescriptorCheck check = core::checkDescriptor(bytes, matcher);
    std::cout << core::formatCheck(check, name);
    std::cout.flush();
    return check.exitStatus();
}
