// zclient-request: the descriptor request, made for the client in a process
// of its own (core::PendingRequest).

#include "zclient/core/pending_request.h"

int main(int argc, char* argv[]) {
    return zclient::core::requestHelperMain(argc, argv);
}
