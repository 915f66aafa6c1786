#include "app/LongOperation.h"

namespace zarn {

std::atomic<bool> longOperationActive{false};

} // namespace zarn
