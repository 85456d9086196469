#include "platform/ReloadRequest.h"

#include <atomic>

namespace {

std::atomic<bool> g_reloadRequested{false};

} // namespace

// Windows has no hang-up signal: the service control handler asks for reloads.
void InstallReloadHandler() {}

void RequestReload() {
    g_reloadRequested = true;
}

bool TakeReloadRequest() {
    return g_reloadRequested.exchange(false);
}
