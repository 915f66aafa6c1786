/*
 * Turns the records of the area data file into the paths of lastread files found on disk.
 * lastReadFiles() reads one record after another, lastReadPath() builds the path a record calls
 * for, and findIgnoringCase() matches it against the directory. The record's type bit decides both
 * the file name and the slot width, 4 bytes for a base-file area and 2 for a directory area.
 */
#include "areas/LastReadFiles.h"

#include "areas/AreaFile.h"
#include "userfile/FileIo.h"
#include "userfile/Vocabulary.h"

#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace zarn {
namespace {

bool isRegularFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// `path` itself when it names a file; otherwise the entry of its directory whose name is
// `path`'s name with the last `caseFreeTail` characters compared without regard to case.
QByteArray findIgnoringCase(const QByteArray& path, qsizetype caseFreeTail) {
    if (isRegularFile(path))
        return path;
    // Without a slash this is -1: the name is then the whole path and the candidate below gets no
    // directory prefix.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = directoryOf(path);
    const QByteArray name = path.mid(slash + 1);
    // The tail must not be longer than the name; lastReadPath() passes the length of what it has
    // just appended.
    const QByteArrayView exactPart = QByteArrayView(name).first(name.size() - caseFreeTail);
    const QByteArrayView freePart = QByteArrayView(name).last(caseFreeTail);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return {};
    QByteArray found;
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView entry(e->d_name);
        // With the path "/msg/general.sql" and a tail of 4, the entry "general.SQL" matches and
        // "General.sql" does not.
        if (entry.size() == name.size() && entry.startsWith(exactPart) &&
            equalsIgnoringCase(entry.last(caseFreeTail), freePart)) {
            const QByteArray candidate = path.left(slash + 1) + entry.toByteArray();
            if (isRegularFile(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

QByteArray lastReadPath(const AreaRecord& area) {
    if (area.msgPath.isEmpty())
        return {};
    QByteArray path = area.msgPath;
    qsizetype tail = 0;
    if (area.isBaseFile()) {
        path += ".sql";
        tail = 4;
    } else {
        if (!path.endsWith('/'))
            path += '/';
        path += "LASTREAD.BBS";
        tail = 12;
    }
    // The limit counts the terminating NUL, so 259 bytes is the longest path that passes.
    if (path.size() >= kMaxPathLength)
        return {};
    return findIgnoringCase(path, tail);
}

std::vector<LastReadFile> lastReadFiles(const QString& msgAreasPath) {
    std::vector<LastReadFile> files;
    AreaFileReader reader;
    if (!reader.open(nativePath(msgAreasPath)))
        return files;
    std::set<QByteArray> seen;
    AreaRecord area;
    while (reader.next(area)) {
        QByteArray path = lastReadPath(area);
        // Areas that share a file add it once, with the slot width of the first; the set takes a
        // copy, so the path can still be moved.
        if (!path.isEmpty() && seen.insert(path).second)
            files.push_back({std::move(path), area.isBaseFile() ? 4 : 2});
    }
    return files;
}

} // namespace zarn
