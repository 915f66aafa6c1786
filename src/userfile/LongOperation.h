#pragma once

#include <functional>

namespace zarn {

// Told, on the thread of the operation, when a long write begins (true) and ends (false), so
// that a window can show the wait pointer meanwhile. Set by the program at start-up; without
// one nobody is told.
void setLongOperationListener(std::function<void(bool running)> listener);

// Marks the time it lives as a long operation.
class LongOperationScope {
public:
    LongOperationScope();
    ~LongOperationScope();
    LongOperationScope(const LongOperationScope&) = delete;
    LongOperationScope& operator=(const LongOperationScope&) = delete;
};

} // namespace zarn
