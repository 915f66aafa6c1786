#pragma once

#include <QByteArray>

namespace zarn {

// An uninitialised buffer of `size` bytes for a file image that is about to be filled. A large
// one is asked to be backed by large pages: a fresh process otherwise spends most of a load
// taking one page fault for every 4 KiB the read fills. May throw std::bad_alloc.
QByteArray freshImageBuffer(qsizetype size);

} // namespace zarn
