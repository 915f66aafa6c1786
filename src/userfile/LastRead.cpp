#include "userfile/LastRead.h"

#include "userfile/FileIo.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace zarn {
FileOutcome clearSlotsInFile(const LastReadFile& file, const std::vector<std::uint16_t>& slots) {
    const auto failed = [&](const LockedFile& locked) {
        return FileOutcome::failed(
            QStringLiteral("%1: %2").arg(QFile::decodeName(file.path), locked.errorString()));
    };
    LockedFile locked;
    if (!locked.open(file.path)) {
        // A file that cannot be opened at all is skipped, as the board would fail on it too;
        // one that another program holds locked is tried again later.
        if (!locked.lockedByOther())
            return {};
        return failed(locked);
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
    return ok ? FileOutcome{} : failed(locked);
}

FileOutcome clearSlotsInFiles(const std::vector<LastReadFile>& files,
                              const std::vector<std::uint16_t>& slots) {
    if (slots.empty())
        return {};
    // The files are independent of each other: clear and flush them on several threads at once.
    // Waiting for the disk is most of the work, so more threads than cores still help.
    std::atomic<std::size_t> next{0};
    std::mutex firstFailureMutex;
    FileOutcome firstFailure;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            FileOutcome cleared = clearSlotsInFile(files[i], slots);
            if (!cleared.ok) {
                const std::lock_guard<std::mutex> lock(firstFailureMutex);
                if (firstFailure.ok)
                    firstFailure = std::move(cleared);
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(32, (files.size() + 7) / 8);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    return firstFailure;
}

std::vector<std::uint16_t> sortedSlots(std::vector<std::uint16_t> slots) {
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

} // namespace zarn
