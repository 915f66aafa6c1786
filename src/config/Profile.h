#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QVariant;

namespace zarn {

// The program's profile: an INI file (normally ZARNPM.INI in the start directory) with the
// application "ZARNPM". Texts are stored as text, binary values as their exact bytes.
// A profile that cannot be written stores nothing and says nothing.
class Profile {
public:
    explicit Profile(QString path);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const QString& path() const { return m_path; }
    bool exists() const;

    std::optional<QString> text(const QString& key) const;
    QString text(const QString& key, const QString& fallback) const;
    // The key's text read as a whole decimal number, or `fallback` when missing or not a number.
    int integer(const QString& key, int fallback) const;
    std::optional<QByteArray> bytes(const QString& key) const;

    // Each answers false when the profile could not be written.
    bool setText(const QString& key, const QString& value);
    bool setInteger(const QString& key, int value);
    bool setBytes(const QString& key, const QByteArray& value);

private:
    bool writable() const;
    bool store(const QString& key, const QVariant& value);
    QString m_path;
};

} // namespace zarn
