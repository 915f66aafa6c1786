#pragma once

#include <QByteArrayView>
#include <QString>

namespace zarn {

// Whether the bytes of a user file read as the board's records with the record length its first
// record gives. Every file the board writes does: its records are 180 bytes or longer, there
// is at least one of them, and every record's length byte (offset 161) is the first record's
// or 0. A damaged length byte in the first record makes the file read as records cut at the
// wrong places: packing, sorting or appending to it would tear every user apart.
//
// The reason the bytes do not read as the board's records ("record 12 has the length byte 97
// where the first record has 13"), or nothing when they do.
QString implausibleRecords(QByteArrayView image);

// The message for a user file at `path` whose records are implausible for `reason`, saying that
// `outcome` ("it was not packed").
QString implausibleRecordsText(const QString& path, const QString& reason, const QString& outcome);

} // namespace zarn
