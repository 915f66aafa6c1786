#include "userfile/LastRead.h"

#include "areas/AreaFile.h"
#include "config/Settings.h"
#include "userfile/FileIo.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace zarn {
namespace {

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && qstrnicmp(a.data(), b.data(), a.size()) == 0;
}

bool isRegularFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// `path` itself when it names a file; otherwise the entry of its directory whose name is
// `path`'s name with the last `caseFreeTail` characters compared without regard to case.
QByteArray findIgnoringCase(const QByteArray& path, qsizetype caseFreeTail) {
    if (isRegularFile(path))
        return path;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0    ? QByteArray(".")
                           : slash == 0 ? QByteArray("/")
                                        : path.left(slash);
    const QByteArray name = path.mid(slash + 1);
    const QByteArrayView exactPart = QByteArrayView(name).first(name.size() - caseFreeTail);
    const QByteArrayView freePart = QByteArrayView(name).last(caseFreeTail);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return {};
    QByteArray found;
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView entry(e->d_name);
        if (entry.size() == name.size() && entry.startsWith(exactPart) &&
            equalsIgnoringAsciiCase(entry.last(caseFreeTail), freePart)) {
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
        if (!path.isEmpty() && seen.insert(path).second)
            files.push_back({std::move(path), area.isBaseFile() ? 4 : 2});
    }
    return files;
}

bool clearSlotsInFile(const LastReadFile& file, const std::vector<std::uint16_t>& slots,
                      QString* error) {
    LockedFile locked;
    if (!locked.open(file.path)) {
        // A file that cannot be opened at all is skipped, as the board would fail on it too;
        // one that another program holds locked is tried again later.
        if (!locked.lockedByOther())
            return true;
        if (error)
            *error =
                QStringLiteral("%1: %2").arg(QFile::decodeName(file.path), locked.errorString());
        return false;
    }
    const std::int64_t size = locked.size();
    // Adjacent slots are cleared by one write; a slot between two cleared ones is never
    // rewritten, since the board may be changing it right now.
    static const QByteArray zeros(4096, '\0');
    std::vector<ByteRun> runs;
    for (std::size_t i = 0; i < slots.size();) {
        const std::int64_t start = std::int64_t(slots[i]) * file.width;
        if (start >= size)
            break; // slots are sorted: every later one lies past the end too
        std::size_t j = i + 1;
        while (j < slots.size() && slots[j] == slots[j - 1] + 1 &&
               (std::int64_t(slots[j]) + 1) * file.width <= size &&
               (std::int64_t(j - i) + 1) * file.width <= zeros.size())
            ++j;
        // A word that starts below the end is cleared whole, as the board reads it.
        runs.push_back({start, std::int64_t(j - i) * file.width, zeros.constData()});
        i = j;
    }
    const bool ok = locked.writeRuns(runs) && (runs.empty() || locked.sync()) && locked.close();
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(QFile::decodeName(file.path), locked.errorString());
    return ok;
}

bool clearSlotsInFiles(const std::vector<LastReadFile>& files,
                       const std::vector<std::uint16_t>& slots, QString* error) {
    if (slots.empty())
        return true;
    // The files are independent of each other: clear them on a few threads at once.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> allCleared{true};
    std::mutex errorMutex;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            QString why;
            if (!clearSlotsInFile(files[i], slots, &why)) {
                allCleared = false;
                const std::lock_guard<std::mutex> lock(errorMutex);
                if (error && error->isEmpty())
                    *error = why;
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(
        {8, std::max(1u, std::thread::hardware_concurrency()), (files.size() + 15) / 16});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    return allCleared;
}

std::vector<std::uint16_t> sortedSlots(std::vector<std::uint16_t> slots) {
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

void clearLastReadSlots(const QString& msgAreasPath, std::vector<std::uint16_t> slots) {
    if (slots.empty())
        return;
    clearSlotsInFiles(lastReadFiles(msgAreasPath), sortedSlots(std::move(slots)));
}

void clearLastRead(const Settings& settings, std::uint16_t slot) {
    clearLastReadSlots(settings.msgAreas, {slot});
}

} // namespace zarn
