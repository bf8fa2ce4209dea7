#pragma once

#include <QString>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace zclient::testing {

inline constexpr auto kDescriptorPath = "/zclient/menu.php";

// A page with this title; its body is a heading of the title unless given.
inline QString page(const QString& title, const QString& body = {}) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><title>%1</title></head><body>%2</body></html>")
        .arg(title, body.isEmpty() ? QStringLiteral("<h1>%1</h1>").arg(title) : body);
}

// A descriptor server and its pages. The descriptor may name pages as
// "{base}/..."; the server's own address takes their place.
class Site {
public:
    Site()
        : server_([this](const zclient::testing::ReceivedRequest& request) {
              std::lock_guard lock(mutex_);
              const auto found = replies_.find(request.path);
              if (found == replies_.end()) return Reply::http(404, "not here");
              return found->second;
          }) {}

    void descriptor(std::string text, int status = 200) {
        for (std::size_t at; (at = text.find("{base}")) != std::string::npos;) {
            text.replace(at, 6, server_.baseUrl());
        }
        serve(kDescriptorPath, Reply::http(status, std::move(text), "text/plain"));
    }
    void page(const std::string& path, const QString& title, const QString& body = {}) {
        serve(path, Reply::http(200, testing::page(title, body).toStdString()));
    }
    void serve(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    std::size_t requests(const std::string& path) const { return server_.requestCount(path); }
    std::size_t requests() const { return server_.requestCount(); }
    std::size_t connections() const { return server_.connectionCount(); }
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& request : server_.requests()) out.push_back(request.target);
        return out;
    }
    std::string baseUrl() const { return server_.baseUrl(); }

private:
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    LoopbackServer server_;
};

}  // namespace zclient::testing
