/*
 * Reports the start and end of each scope's life to one process-wide listener.
 */
#include "userfile/LongOperation.h"

#include <mutex>

namespace zarn {
namespace {

std::mutex g_listenerMutex;
std::function<void(bool)> g_listener;

// The listener runs with the mutex held, so it must neither set a listener nor open a scope
// itself.
void tell(bool running) {
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    if (g_listener)
        g_listener(running);
}

} // namespace

void setLongOperationListener(std::function<void(bool running)> listener) {
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    g_listener = std::move(listener);
}

LongOperationScope::LongOperationScope() {
    tell(true);
}

LongOperationScope::~LongOperationScope() {
    tell(false);
}

} // namespace zarn
