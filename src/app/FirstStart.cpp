#include "app/FirstStart.h"

#include "config/Settings.h"
#include "edit/Templates.h"
#include "rexx/MacroList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zarn {
namespace {

inline constexpr char kMacroDirectory[] = "macros";
// The longest macro path a line of the list can hold.
inline constexpr qsizetype kMacroPathLimit = 260;

// The macro list with each relative macro path that names a file of `files` made absolute
// there; a line whose new path would not fit (too long, or with a blank that would end it
// early) keeps its path.
QByteArray pointedInto(const QByteArray& list, const QString& files) {
    QList<QByteArray> lines = list.split('\n');
    for (QByteArray& line : lines) {
        if (line.isEmpty() || line.startsWith(';') || line.front() == ' ' || line.front() == '\t')
            continue;
        qsizetype end = 0;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        const QString path = QFile::decodeName(line.left(end));
        if (QDir::isAbsolutePath(path) || !QFileInfo::exists(QDir(files).filePath(path)))
            continue;
        const QByteArray absolute = QFile::encodeName(QDir(files).filePath(path));
        if (absolute.size() > kMacroPathLimit || absolute.contains(' ') || absolute.contains('\t'))
            continue;
        line = absolute + line.mid(end);
    }
    return lines.join('\n');
}

// Writes `bytes` to `path` when no file is there.
bool writeNew(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    file.remove();
    return false;
}

} // namespace

QStringList copySampleFiles(const QString& sampleDirectory, const QString& filesDirectory) {
    const QDir samples(sampleDirectory);
    const QDir files(filesDirectory);
    QStringList copied;
    const auto copy = [&](const QString& name) {
        if (!QFileInfo::exists(files.filePath(name)) &&
            QFile::copy(samples.filePath(name), files.filePath(name)))
            copied << name;
    };
    copy(QLatin1String(kTemplateFileName));
    const QStringList macros = QDir(samples.filePath(QLatin1String(kMacroDirectory)))
                                   .entryList({QStringLiteral("*.cmd")}, QDir::Files, QDir::Name);
    if (!macros.isEmpty() && files.mkpath(QLatin1String(kMacroDirectory))) {
        for (const QString& macro : macros)
            copy(QLatin1String(kMacroDirectory) + u'/' + macro);
    }
    // The list last, so that its paths can be checked against the macros copied.
    const QString list = QLatin1String(kMacroListFileName);
    QFile sampleList(samples.filePath(list));
    if (!QFileInfo::exists(files.filePath(list)) && sampleList.open(QIODevice::ReadOnly) &&
        writeNew(files.filePath(list), pointedInto(sampleList.readAll(), filesDirectory)))
        copied << list;
    return copied;
}

QStringList prepareFirstStart(const QString& filesDirectory, const QStringList& sampleDirectories) {
    if (QFileInfo::exists(QDir(filesDirectory).filePath(QLatin1String(kProfileFileName))))
        return {};
    for (const QString& samples : sampleDirectories) {
        if (QFileInfo::exists(QDir(samples).filePath(QLatin1String(kTemplateFileName))))
            return copySampleFiles(samples, filesDirectory);
    }
    return {};
}

} // namespace zarn
