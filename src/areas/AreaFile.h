#pragma once

#include "areas/AreaRecord.h"

#include <QByteArray>

#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

class Operator;

// Reads the records of an area data file one after another by the block rule of
// AreaRecord.h. Takes no lock: the board may have the file open.
class AreaFileReader {
public:
    AreaFileReader() = default;
    ~AreaFileReader();
    AreaFileReader(const AreaFileReader&) = delete;
    AreaFileReader& operator=(const AreaFileReader&) = delete;

    // False when the file cannot be opened for reading.
    bool open(const QByteArray& path);
    // The next record; false once a whole block cannot be read from its start.
    bool next(AreaRecord& record);

private:
    int m_fd = -1;
    std::uint16_t m_structLen = 0;
    std::int64_t m_offset = 0;
    bool m_done = false;
    QByteArray m_block;
};

// The names of the areas of the area data file `path` with a file section and with a message
// section, in file order, into `names`. A file that cannot be opened is reported to `ui` and
// leaves the list empty.
void loadFileAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names);
void loadMsgAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names);

} // namespace zarn
