/*
 * Reads and writes single keys of an INI profile, all of them inside the application's section.
 * The object holds nothing but the path, and each read or store opens its own QSettings on it. The
 * setters all end in store(), which tests for write access first and reports whether the write
 * succeeded.
 */
#include "config/Profile.h"

#include "config/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace zarn {
namespace {

QString keyPath(const QString& key) {
    // The key "MaxDir" becomes "ZARNPM/MaxDir", which QSettings keeps as MaxDir in the section
    // [ZARNPM].
    return QLatin1String(kProfileApplication) + u'/' + key;
}

} // namespace

Profile::Profile(QString path) : m_path(std::move(path)) {}

Profile::~Profile() = default;

bool Profile::exists() const {
    return QFileInfo::exists(m_path);
}

std::optional<QString> Profile::text(const QString& key) const {
    QSettings s(m_path, QSettings::IniFormat);
    const QVariant v = s.value(keyPath(key));
    if (!v.isValid())
        return std::nullopt;
    // An unquoted comma in a hand-edited profile makes the INI reader split the text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

QString Profile::text(const QString& key, const QString& fallback) const {
    return text(key).value_or(fallback);
}

int Profile::integer(const QString& key, int fallback) const {
    const auto t = text(key);
    if (!t)
        return fallback;
    bool ok = false;
    // Base 10, and the whole text must be a number: " 12 " gives 12, "12x" gives the fallback.
    const int v = t->trimmed().toInt(&ok);
    return ok ? v : fallback;
}

std::optional<QByteArray> Profile::bytes(const QString& key) const {
    QSettings s(m_path, QSettings::IniFormat);
    const QVariant v = s.value(keyPath(key));
    // QSettings marks byte arrays in the file, so a value written as plain text comes back as
    // another type and is refused.
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

bool Profile::writable() const {
    const QFileInfo info(m_path);
    // A missing profile would have to be created, so its directory's permission decides.
    return info.exists() ? info.isWritable() : QFileInfo(info.absolutePath()).isWritable();
}

bool Profile::store(const QString& key, const QVariant& value) {
    if (!writable())
        return false;
    QSettings s(m_path, QSettings::IniFormat);
    s.setValue(keyPath(key), value);
    // setValue() only changes the copy in memory; status() can report a failed write only after
    // this.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool Profile::setText(const QString& key, const QString& value) {
    return store(key, value);
}

bool Profile::setInteger(const QString& key, int value) {
    return setText(key, QString::number(value));
}

bool Profile::setBytes(const QString& key, const QByteArray& value) {
    return store(key, value);
}

} // namespace zarn
