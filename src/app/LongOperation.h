#pragma once

#include <atomic>

namespace zarn {

// Set by the operations that rewrite the whole list (pack, sort) while they run; the main
// window shows the wait cursor meanwhile.
extern std::atomic<bool> longOperationActive;

// Holds the flag for one scope.
class LongOperation {
public:
    LongOperation() { longOperationActive = true; }
    ~LongOperation() { longOperationActive = false; }
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;
};

} // namespace zarn
