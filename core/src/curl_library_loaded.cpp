#include <dlfcn.h>

#include <type_traits>

#include "curl_library.h"

namespace zclient::core {

// The name of libcurl's ABI since 7.16, the one the build's headers belong to.
const char* const CurlLibrary::kName = "libcurl.so.4";

CurlLibrary::CurlLibrary() : CurlLibrary(kName) {}

CurlLibrary::CurlLibrary(const char* name) {
    // Local: nothing else in the program resolves against libcurl or its libraries.
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = std::string("libcurl could not be loaded: ") + (why ? why : name);
        return;
    }
    bool all = true;
    const auto bind = [&](auto& function, const char* symbol) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle_, symbol));
        if (!function) {
            if (all) error_ = std::string("libcurl lacks ") + symbol;
            all = false;
        }
    };
    bind(functions_.global_init, "curl_global_init");
    bind(functions_.global_cleanup, "curl_global_cleanup");
    bind(functions_.easy_init, "curl_easy_init");
    bind(functions_.easy_cleanup, "curl_easy_cleanup");
    bind(functions_.easy_setopt, "curl_easy_setopt");
    bind(functions_.easy_perform, "curl_easy_perform");
    bind(functions_.easy_getinfo, "curl_easy_getinfo");
    bind(functions_.easy_strerror, "curl_easy_strerror");
    bind(functions_.slist_append, "curl_slist_append");
    bind(functions_.slist_free_all, "curl_slist_free_all");
    ok_ = all;
}

CurlLibrary::~CurlLibrary() {
    if (handle_) dlclose(handle_);
}

}  // namespace zclient::core
