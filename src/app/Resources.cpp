/*
 * Registers zarnpm outside any namespace, where Q_INIT_RESOURCE has to be expanded.
 */
#include "app/Resources.h"

#include <QtGlobal>

static void initZarnResources() {
    Q_INIT_RESOURCE(zarnpm);
}

namespace zarn {

void initResources() {
    initZarnResources();
}

} // namespace zarn
