// The macro list reader: the ten tool bar slots a ZARNPM.RXD text describes.

#include "FuzzInput.h"

#include "rexx/MacroList.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MacroSlots slots = loadMacroList(QByteArrayView(fuzz::bytesOf(data, size)));
    for (const MacroSlot& slot : slots) {
        if (!slot.bitmap.isNull())
            __builtin_trap(); // the text form loads no pictures
    }
    return 0;
}
