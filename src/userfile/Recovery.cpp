#include "userfile/Recovery.h"

#include "userfile/FileCalls.h"
#include "userfile/FileIo.h"
#include "userfile/Journal.h"
#include "userfile/SaveUsers.h"
#include "userfile/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

// The names mkstemp makes from "<name>.zarn-XXXXXX".
bool isTemporaryOf(QByteArrayView entry, QByteArrayView name) {
    static constexpr QByteArrayView kInfix = ".zarn-";
    if (entry.size() != name.size() + kInfix.size() + 6 || !entry.startsWith(name) ||
        entry.sliced(name.size(), kInfix.size()) != kInfix)
        return false;
    for (const char c : entry.last(6))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Removes `path` unless another process holds its lock: the one that made it is then still
// writing it. The lock is held across the removal, so no one takes it up meanwhile.
void removeIfUnheld(const QByteArray& path) {
    const UniqueFd fd(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        return;
    struct stat st {};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        fcntl(fd.get(), F_OFD_SETLK, &lock) == 0)
        fileCalls().unlink(path.constData());
}

} // namespace

void removeLeftoverTemporaries(const QByteArray& path) {
    const QByteArray resolved = resolvedPath(path);
    const qsizetype slash = resolved.lastIndexOf('/');
    const QByteArray dir = directoryOf(resolved);
    const QByteArray name = resolved.mid(slash + 1);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    std::vector<QByteArray> found;
    while (const dirent* e = ::readdir(d))
        if (isTemporaryOf(QByteArrayView(e->d_name), name))
            found.push_back(resolved.left(slash + 1) + e->d_name);
    ::closedir(d);
    for (const QByteArray& p : found)
        removeIfUnheld(p);
}

void recoverUserFile(const QString& userFile) {
    const QByteArray path = nativePath(userFile);
    struct stat st {};
    if (::lstat(journalPath(path).constData(), &st) == 0 ||
        ::lstat(lastReadJournalPath(path).constData(), &st) == 0) {
        LockedFile file;
        if (file.open(path)) {
            recoverJournal(file, path);
            file.close();
        }
    }
    removeLeftoverTemporaries(path);
    removeLeftoverTemporaries(nativePath(backupPath(userFile)));
}

} // namespace zarn
