#pragma once

#include <atomic>

namespace zarn {

// Set while a long write runs on the worker, so the main window can show the wait pointer.
inline std::atomic<bool> longOperationActive{false};

class LongOperationScope {
public:
    LongOperationScope() { longOperationActive = true; }
    ~LongOperationScope() { longOperationActive = false; }
    LongOperationScope(const LongOperationScope&) = delete;
    LongOperationScope& operator=(const LongOperationScope&) = delete;
};

} // namespace zarn
