#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zclient/core/http_fetch.h"

namespace zclient::core {

inline constexpr int kClientVersion = 2;
inline constexpr std::string_view kBlankPage = "about:blank";

// The id the server is told: the first argument after the program name, or
// "-1" when there is none.
std::string clientId(const std::vector<std::string>& args);

// baseUrl + "/zclient/menu.php?id=" + id + "&version=2". The id goes as it is,
// except bytes an address cannot carry, which are percent-encoded.
std::string descriptorAddress(std::string_view baseUrl, std::string_view id);

// What the start-up sequence does with the main window.
class StartupHost {
public:
    virtual ~StartupHost() = default;

    // Applies the descriptor and reports its own failure.
    virtual void updateGui(std::string_view descriptor) = 0;
    virtual void setStartUrl(const std::string& url) = 0;
    virtual std::string startUrl() const = 0;
    // May throw; a failure is a connection error.
    virtual void openInMainBrowser(const std::string& url) = 0;
    virtual void showConnectionError() = 0;
};

// The start-up sequence once the descriptor request has its reply: apply
// the descriptor and open the start page; a failed request, or a failure of
// those, shows the connection error and ends it.
void runStartup(StartupHost& host, const FetchResult& reply);

}  // namespace zclient::core
