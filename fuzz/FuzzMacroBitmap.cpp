// The slot picture loader: an OS/2 bitmap file, or a bitmap array, as a tool bar picture.

#include "FuzzInput.h"

#include "rexx/MacroBitmap.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image = loadMacroBitmap(QByteArrayView(fuzz::bytesOf(data, size)));
    if (!image.isNull() && (image.width() > 2048 || image.height() > 2048))
        __builtin_trap(); // larger than any tool bar picture the loader takes
    return 0;
}
