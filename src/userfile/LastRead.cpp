#include "userfile/LastRead.h"

#include "areas/AreaFile.h"
#include "config/Settings.h"
#include "userfile/FileIo.h"

#include <algorithm>
#include <atomic>
#include <dirent.h>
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

// Byte ranges rewritten together when the slots between them are close: one write per file
// in the usual case, without rewriting much that is not being cleared.
constexpr std::int64_t kMergeGap = 4096;

void clearSlotsInFile(const QByteArray& path, const std::vector<std::uint16_t>& slots,
                      std::int64_t width) {
    LockedFile file;
    if (!file.open(path))
        return;
    const std::int64_t size = file.size();
    if (size <= 0)
        return;
    // Slots are sorted and unique, so the offsets rise.
    std::size_t i = 0;
    QByteArray span;
    while (i < slots.size() && std::int64_t(slots[i]) * width < size) {
        const std::int64_t start = std::int64_t(slots[i]) * width;
        std::size_t j = i;
        while (j + 1 < slots.size()) {
            const std::int64_t nextOffset = std::int64_t(slots[j + 1]) * width;
            if (nextOffset >= size ||
                nextOffset - (std::int64_t(slots[j]) * width + width) > kMergeGap)
                break;
            ++j;
        }
        const std::int64_t end = std::int64_t(slots[j]) * width + width; // may pass the size
        span.fill('\0', end - start);
        const std::int64_t existing = std::min(end, size) - start;
        if (file.readAt(start, span.data(), existing) != existing)
            return;
        for (std::size_t k = i; k <= j; ++k)
            std::fill_n(span.data() + (std::int64_t(slots[k]) * width - start), width, '\0');
        if (!file.writeAt(start, span.constData(), span.size()))
            return;
        i = j + 1;
    }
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

void clearLastReadSlots(const QString& msgAreasPath, std::vector<std::uint16_t> slots) {
    if (slots.empty())
        return;
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    AreaFileReader reader;
    if (!reader.open(nativePath(msgAreasPath)))
        return;
    struct LastReadFile {
        QByteArray path;
        std::int64_t width;
    };
    std::vector<LastReadFile> files;
    std::set<QByteArray> seen;
    AreaRecord area;
    while (reader.next(area)) {
        QByteArray path = lastReadPath(area);
        if (!path.isEmpty() && seen.insert(path).second)
            files.push_back({std::move(path), area.isBaseFile() ? 4 : 2});
    }
    // The files are independent of each other: clear them on a few threads at once.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            clearSlotsInFile(files[i].path, slots, files[i].width);
    };
    const std::size_t threads = std::min<std::size_t>(
        {8, std::max(1u, std::thread::hardware_concurrency()), (files.size() + 15) / 16});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

void clearLastRead(const Settings& settings, std::uint16_t slot) {
    clearLastReadSlots(settings.msgAreas, {slot});
}

} // namespace zarn
