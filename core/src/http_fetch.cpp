#include "zclient/core/http_fetch.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <curl/curl.h>

#include "ascii.h"

namespace zclient::core {
namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl_global_init is reference counted, so each request may hold its own.
class CurlGlobal {
public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

struct Transfer {
    std::string body;
    std::size_t maxBody = 0;
    // Tells httpGet that onBody itself stopped the transfer.
    bool tooLarge = false;
    bool location = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The body never grows past maxBody, so the subtraction cannot wrap, as a sum might. With a
    // limit of 100 and 60 bytes held, a block of 40 fits and one of 41 is refused whole.
    if (bytes > transfer->maxBody - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0;  // a short count aborts the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Header lines arrive one at a time, a status line first for each reply
// (a "100 Continue" gives one more): only the final reply's headers count.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // The line comes with a length and need not end in a zero byte.
    const std::string_view line(data, size * count);
    if (startsWithNoCase(line, "http/")) {
        transfer->location = false;
    } else if (startsWithNoCase(line, "location:")) {
        transfer->location = true;
    }
    // The full count tells libcurl to go on; less would abort the transfer.
    return size * count;
}

// libcurl asks this at least once a second, waiting on the network or not.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abandoned = static_cast<const std::atomic<bool>*>(user);
    return abandoned->load() ? 1 : 0;  // non-zero aborts the transfer
}

long wholeSecondsAtLeastOne(std::chrono::milliseconds ms) {
    // Rounds up: 1500 ms gives 2 s. Zero is raised to 1, because libcurl takes a low-speed time of
    // 0 as no limit.
    const auto s = (ms.count() + 999) / 1000;
    return s < 1 ? 1 : static_cast<long>(s);
}

// The status stays 0 for failures that come before any reply.
FetchResult failure(std::string why, long status = 0) {
    FetchResult result;
    result.error = std::move(why);
    result.status = status;
    return result;
}

}  // namespace

FetchResult httpGet(const std::string& url, const HttpLimits& limits,
                    const std::atomic<bool>* abandoned) {
    // Declared first: everything below is libcurl's and goes before it.
    const CurlGlobal global;
    if (!global.ok()) return failure("curl_global_init failed");
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return failure("curl_easy_init failed");
    CURL* h = easy.get();

    // Exactly these headers besides Host; this Accept replaces libcurl's own.
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Accept: text/html, */*"));
    if (!headers) return failure("out of memory");

    Transfer transfer;
    transfer.maxBody = limits.maxBody;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    // No proxy, whatever the environment says, and no credentials from anywhere.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, wholeSecondsAtLeastOne(limits.stall));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBody));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    if (abandoned) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abandoned));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // libcurl refuses a stated length over the limit itself, before the body.
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        return failure("reply body over the size limit", status);
    }
    if (abandoned && abandoned->load()) return failure("request abandoned", status);
    if (rc != CURLE_OK) {
        return failure(std::string(curl_easy_strerror(rc)) + (errorText[0] ? ": " : "") + errorText,
                       status);
    }
    if (status < 200 || status > 299)
        return failure("HTTP status " + std::to_string(status), status);
    if (transfer.location) return failure("reply with a Location header", status);

    FetchResult result;
    result.ok = true;
    result.status = status;
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace zclient::core
