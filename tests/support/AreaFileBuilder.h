#pragma once

#include "areas/AreaRecord.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zarn::test {

// A whole area data file: record k at k * structLen, every record carrying `structLen` (the
// records' own structLen is ignored). The file is long enough for each record's whole block, so
// a structLen below kAreaBlockSize gives overlapping blocks; cut the result to test short files.
inline QByteArray buildAreaFile(const std::vector<AreaRecord>& records, std::uint16_t structLen) {
    QByteArray out;
    qsizetype at = 0;
    for (AreaRecord r : records) {
        r.structLen = structLen;
        if (out.size() < at + qsizetype(structLen))
            out.append(at + qsizetype(structLen) - out.size(), '\0');
        writeAreaRecord(out, at, r);
        at += structLen;
    }
    return out;
}

} // namespace zarn::test
