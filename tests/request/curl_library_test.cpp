// Where the system's libcurl is loaded for the request alone: it is there
// for the request, and gone after it with the libraries it brought.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "core/src/curl_library.h"
#include "tests/support/loopback_server.h"
#include "zclient/core/http_fetch.h"

namespace zclient::testing {
namespace {

bool libcurlLoaded() {
    void* handle = dlopen(core::CurlLibrary::kName, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(CurlLibrary, IsLoadedForEachRequestAndLetGoAfter) {
    ASSERT_FALSE(libcurlLoaded()) << "loaded before any request: the program links it";
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    for (int request = 1; request <= 2; ++request) {
        const core::FetchResult reply = core::httpGet(server.baseUrl() + "/zclient/menu.php");
        EXPECT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.body, "Menu=Oyun\n");
        EXPECT_FALSE(libcurlLoaded()) << "still loaded after request " << request;
    }
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(CurlLibrary, OneThatCannotBeLoadedIsAFailureThatSaysWhy) {
    const core::CurlLibrary missing("libzclient-no-such-curl.so.4");
    EXPECT_EQ(missing.functions(), nullptr);
    EXPECT_NE(missing.error().find("libcurl could not be loaded"), std::string::npos)
        << missing.error();
    EXPECT_NE(missing.error().find("libzclient-no-such-curl.so.4"), std::string::npos)
        << missing.error();
}

}  // namespace
}  // namespace zclient::testing
