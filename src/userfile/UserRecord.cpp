#include "userfile/UserRecord.h"

namespace zarn {

std::uint16_t recordLengthOf(QByteArrayView image) {
    if (image.size() <= field::structLen.offset)
        return kShortRecordLength;
    const auto units = static_cast<std::uint8_t>(image[field::structLen.offset]);
    return units == 0 ? kShortRecordLength : std::uint16_t(units * 20);
}

} // namespace zarn
