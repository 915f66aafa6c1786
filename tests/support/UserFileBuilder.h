#pragma once

#include "userfile/UserRecord.h"

#include <QByteArray>
#include <QString>

namespace zarn::test {

// Builds user file images record by record for tests.
class UserFileBuilder {
public:
    explicit UserFileBuilder(std::uint16_t recordLength = kFullRecordLength)
        : m_recordLength(recordLength) {}

    // Appends an all-zero record (the first one carries the record length) and returns it.
    UserRecord add(QByteArrayView name = {});
    UserRecord at(int i);
    int count() const { return int(m_image.size() / m_recordLength); }
    std::uint16_t recordLength() const { return m_recordLength; }

    QByteArray& bytes() { return m_image; }
    // Writes the image to `path`; false on failure.
    bool writeTo(const QString& path) const;

private:
    std::uint16_t m_recordLength;
    QByteArray m_image;
};

// Whole file contents, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace zarn::test
