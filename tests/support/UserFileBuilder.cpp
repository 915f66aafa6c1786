/*
 * Builds a user file image in memory and moves whole files to and from disk. Records handed out
 * point into the image, so finish with one before the next add, which may move the bytes.
 */
#include "UserFileBuilder.h"

#include <QFile>

namespace zarn::test {

UserRecord UserFileBuilder::add(QByteArrayView name) {
    const bool first = m_image.isEmpty();
    m_image.append(QByteArray(m_recordLength, '\0'));
    UserRecord rec = at(count() - 1);
    // Only the first record states the length, in units of 20 bytes: 240 is stored as 12, the
    // short length as 0.
    if (first)
        rec.set(field::structLen, m_recordLength == kShortRecordLength ? 0 : m_recordLength / 20);
    rec.setText(field::name, name);
    return rec;
}

UserRecord UserFileBuilder::at(int i) {
    return UserRecord(reinterpret_cast<std::uint8_t*>(m_image.data()) + i * m_recordLength,
                      m_recordLength);
}

bool UserFileBuilder::writeTo(const QString& path) const {
    return writeFile(path, m_image);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace zarn::test
