#pragma once

namespace zarn {

// Makes the pictures compiled into the widgets library available; call once after the
// application object exists.
void initResources();

} // namespace zarn
