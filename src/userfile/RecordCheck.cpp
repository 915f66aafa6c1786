/*
 * Tests whether an image can be cut into records of the length its first record gives, and words
 * the refusal when it can't. The checks run from cheap to costly: the length itself, room for one
 * record, then the length byte of each later whole record. The first failure decides the reason.
 */
#include "userfile/RecordCheck.h"

#include "userfile/UserRecord.h"

#include <QDir>

namespace zarn {

QString implausibleRecords(QByteArrayView image) {
    // An empty image passes, with no reason given.
    if (image.isEmpty())
        return {};
    const std::uint16_t length = recordLengthOf(image);
    const qsizetype at = field::structLen.offset;
    const auto first = image.size() > at ? std::uint8_t(image[at]) : std::uint8_t(0);
    // This also keeps a length of 0 from the loop below, whose offset would then never advance.
    if (length < kShortRecordLength)
        return QStringLiteral("the length byte of its first record (offset 161) is %1, which "
                              "gives records of %2 bytes; the board's records are 180 bytes or "
                              "longer")
            .arg(first)
            .arg(length);
    if (image.size() < length)
        return QStringLiteral("it holds %1 bytes, less than one record of the %2 bytes the "
                              "length byte of its first record gives")
            .arg(image.size())
            .arg(length);
    // Bytes after the last whole record are not checked: with 600 bytes and records of 260, r = 1
    // is tested (520 fits) and r = 2 is not (780).
    for (qsizetype r = 1, offset = length + at; (r + 1) * qsizetype(length) <= image.size();
         ++r, offset += length) {
        const auto units = std::uint8_t(image[offset]);
        if (units != 0 && units != first)
            return QStringLiteral("record %1 has the length byte %2 where the first record has "
                                  "%3, so the records do not begin every %4 bytes")
                .arg(r + 1)
                .arg(units)
                .arg(first)
                .arg(length);
    }
    return {};
}

QString implausibleRecordsText(const QString& path, const QString& reason, const QString& outcome) {
    return QStringLiteral("The user file %1 does not read as the board's records: %2. Its "
                          "record length byte may be damaged; %3, so that no user is cut "
                          "apart.")
        .arg(QDir::toNativeSeparators(path), reason, outcome);
}

} // namespace zarn
