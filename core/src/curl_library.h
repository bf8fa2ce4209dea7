#pragma once

#include <curl/curl.h>

#include <string>

namespace zclient::core {

// The libcurl functions the descriptor request calls.
struct CurlFunctions {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// libcurl for the length of one request. Each platform has a file of its own:
// curl_library_loaded.cpp loads the system's libcurl when the request is made
// and lets it go after: on Linux it brings some twenty libraries (TLS, LDAP,
// SSH, IDN), about 5 MiB that a linked libcurl would keep all day for one
// request. curl_library_linked.cpp (Windows) has vcpkg's libcurl, built with
// only what the request needs, linked as usual.
class CurlLibrary {
public:
    CurlLibrary();
    // Where it is loaded: the library by another name, for tests of one that
    // cannot be loaded.
    explicit CurlLibrary(const char* name);
    // Where it is loaded: the name it is loaded by.
    static const char* const kName;
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Null when the library could not be had; error() then says why.
    const CurlFunctions* functions() const { return ok_ ? &functions_ : nullptr; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    CurlFunctions functions_{};
    bool ok_ = false;
    std::string error_;
};

}  // namespace zclient::core
