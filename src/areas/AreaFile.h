#pragma once

#include "areas/AreaRecord.h"

#include <QByteArray>

#include <QString>

#include <cstdint>
#include <vector>

namespace zarn {

class Operator;

// Reads the records of an area data file one after another by the block rule of
// AreaRecord.h. The file is read once, whole, when it is opened; takes no lock: the board may
// have the file open.
class AreaFileReader {
public:
    // False when the file cannot be opened or read, is not a regular file, or a halt signal
    // came while it was read. Throws std::bad_alloc when it does not fit in memory.
    bool open(const QByteArray& path);
    // Why open() failed, in the system's words.
    QString errorString() const { return m_error; }
    // The next record; false once a whole block cannot be read from its start.
    bool next(AreaRecord& record);
    // Parses `bytes` as an area file, as open() does the file's contents.
    void openBytes(QByteArray bytes);

private:
    QByteArray m_bytes;
    std::uint16_t m_structLen = 0;
    std::size_t m_step = 0;
    std::size_t m_offset = 0;
    bool m_done = true;
    QString m_error;
};

// The names of the areas of the area data file `path` with a file section and with a message
// section, in file order, into `names`. A file that cannot be opened is reported to `ui` and
// leaves the list empty.
void loadFileAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names);
void loadMsgAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names);

} // namespace zarn
