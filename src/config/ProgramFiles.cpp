/*
 * Works out where the program's own files and its saved state live. The overloads that take every
 * directory as a parameter hold the rules, and the shorter ones feed them this process's home
 * directory and XDG variables. Choosing a directory does not create it; that is left to
 * ensureProgramFilesDirectory().
 */
#include "config/ProgramFiles.h"

#include "config/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace zarn {
namespace {

bool sameDirectory(const QString& a, const QString& b) {
    // The canonical path resolves symbolic links, so two spellings of one directory compare equal.
    // It is empty for a path that does not exist, and then the cleaned texts are compared.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

QString programFilesDirectory(const QString& startDirectory, const QString& homeDirectory,
                              const QString& configHome) {
    const QDir start(startDirectory);
    // Started in /bbs the answer is /bbs; started in the home directory /home/op without a profile
    // there, and with no configHome, it is /home/op/.config/zarnpm.
    if (homeDirectory.isEmpty() || !sameDirectory(startDirectory, homeDirectory) ||
        QFileInfo::exists(start.filePath(QLatin1String(kProfileFileName))))
        return start.path();
    const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir(homeDirectory).filePath(QStringLiteral(".config"));
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("zarnpm")));
}

QString programFilesDirectory(const QString& startDirectory) {
    return programFilesDirectory(startDirectory, QDir::homePath(),
                                 qEnvironmentVariable("XDG_CONFIG_HOME"));
}

QString stateDirectory(const QString& homeDirectory, const QString& stateHome) {
    const QString base = !stateHome.isEmpty() && QDir::isAbsolutePath(stateHome)
                             ? stateHome
                             : QDir(homeDirectory).filePath(QStringLiteral(".local/state"));
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("zarnpm")));
}

QString stateDirectory() {
    return stateDirectory(QDir::homePath(), qEnvironmentVariable("XDG_STATE_HOME"));
}

bool ensureProgramFilesDirectory(const QString& directory) {
    // Missing parent directories are created too, and a directory that already exists counts as
    // success.
    return QDir().mkpath(directory);
}

} // namespace zarn
