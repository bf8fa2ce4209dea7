#include "curl_library.h"

namespace zclient::core {

CurlLibrary::CurlLibrary()
    : functions_{&curl_global_init,  &curl_global_cleanup, &curl_easy_init,    &curl_easy_cleanup,
                 &curl_easy_setopt,  &curl_easy_perform,   &curl_easy_getinfo, &curl_easy_strerror,
                 &curl_slist_append, &curl_slist_free_all},
      ok_(true) {}

CurlLibrary::~CurlLibrary() = default;

}  // namespace zclient::core
