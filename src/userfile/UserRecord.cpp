/*
 * Converts between a record length in bytes and the length byte an image carries; the write side
 * checks through the same decoder, so both agree.
 */
#include "userfile/UserRecord.h"

namespace zarn {

std::uint16_t recordLengthOf(QByteArrayView image) {
    if (image.size() <= field::structLen.offset)
        return kShortRecordLength;
    const auto units = static_cast<std::uint8_t>(image[field::structLen.offset]);
    // A byte of 12 gives 240; the largest, 255, gives 5100.
    return units == 0 ? kShortRecordLength : std::uint16_t(units * 20);
}

bool keepRecordLength(std::uint8_t* image, std::size_t size, std::uint16_t recordLength) {
    const QByteArrayView view(reinterpret_cast<const char*>(image), qsizetype(size));
    if (size <= field::structLen.offset || recordLengthOf(view) == recordLength)
        return false;
    // 180 goes back as 0, although 9 would also read as 180.
    image[field::structLen.offset] =
        std::uint8_t(recordLength == kShortRecordLength ? 0 : recordLength / 20);
    return true;
}

} // namespace zarn
