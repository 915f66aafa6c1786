#include "edit/Sort.h"

#include "config/Profile.h"
#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/GatherRecords.h"
#include "edit/SortOrder.h"
#include "userfile/BoardActivity.h"
#include "userfile/LongOperation.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zarn {
namespace {

struct KeyWord {
    const char* word;
    std::uint16_t primary;
};

constexpr std::array<KeyWord, 7> kKeyWords = {{
    {"NAME", sortkey::name},
    {"ALIAS", sortkey::alias},
    {"PRIVILEDGE", sortkey::priv},
    {"PHONE", sortkey::phone},
    {"LOCATION", sortkey::location},
    {"CALLS", sortkey::calls},
    {"CALLDATE", sortkey::lastCall},
}};

// Byte by byte up to and including the terminating NUL (or the field's end). A field the
// record does not hold reads as an empty text.
int compareText(const UserRecordView& a, const UserRecordView& b, TextField f) {
    const std::uint8_t* pa = a.holds(f.offset, f.width) ? a.data() + f.offset : nullptr;
    const std::uint8_t* pb = b.holds(f.offset, f.width) ? b.data() + f.offset : nullptr;
    for (std::uint16_t i = 0; i < f.width; ++i) {
        const std::int8_t ca = pa ? foldedSortByte(pa[i]) : 0;
        const std::int8_t cb = pb ? foldedSortByte(pb[i]) : 0;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

template <typename T> int compareNumber(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareStamp(PackedStamp a, PackedStamp b) {
    if (a.date != b.date)
        return compareNumber(a.date, b.date);
    return compareNumber(a.time, b.time);
}

// `key` is a primary code, 101 to 107.
int compareByKey(const UserRecordView& a, const UserRecordView& b, std::uint16_t key) {
    switch (key) {
    case sortkey::name:
        return compareText(a, b, field::name);
    case sortkey::alias:
        return compareText(a, b, field::alias);
    case sortkey::priv:
        return compareNumber(a.get(field::priv), b.get(field::priv));
    case sortkey::phone:
        return compareText(a, b, field::phone);
    case sortkey::location:
        return compareText(a, b, field::location);
    case sortkey::calls:
        return compareNumber(a.get(field::timesCalled), b.get(field::timesCalled));
    case sortkey::lastCall:
        return compareStamp(a.stamp(field::lastCall), b.stamp(field::lastCall));
    default:
        return 0;
    }
}

// How much of the sort's order is final, handed from the sort to the thread that moves the
// records as their places become known.
class SettledPart {
public:
    void publish(std::size_t end) {
        m_end.store(end, std::memory_order_release);
        m_end.notify_one();
    }
    // The sort failed: no more of the order will become final.
    void abandon() { publish(kAbandoned); }
    // Waits until the first `end` elements are final; false once the sort was abandoned.
    bool reached(std::size_t end) {
        std::size_t now = m_end.load(std::memory_order_acquire);
        while (now < end) {
            m_end.wait(now, std::memory_order_acquire);
            now = m_end.load(std::memory_order_acquire);
        }
        return now != kAbandoned;
    }

private:
    static constexpr std::size_t kAbandoned = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> m_end{0};
};

} // namespace

QByteArray sortSpecBytes(const SortSpec& sortSpec) {
    QByteArray bytes(kSortSpecBytes, '\0');
    auto put = [&](int at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char(std::uint8_t(v >> (8 * i)));
    };
    put(0, sortSpec.size, 2);
    put(2, sortSpec.secondary, 2);
    put(4, sortSpec.primary, 2);
    put(6, sortSpec.ascending, 4);
    return bytes;
}

std::optional<SortSpec> sortSpecFromBytes(QByteArrayView bytes) {
    if (bytes.size() != qsizetype(kSortSpecBytes))
        return std::nullopt;
    auto get = [&](int at, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
        return v;
    };
    SortSpec sortSpec;
    sortSpec.size = std::uint16_t(get(0, 2));
    sortSpec.secondary = std::uint16_t(get(2, 2));
    sortSpec.primary = std::uint16_t(get(4, 2));
    sortSpec.ascending = get(6, 4);
    return sortSpec;
}

std::optional<std::uint16_t> sortKeyFromWord(QByteArrayView word, bool secondary) {
    for (const KeyWord& k : kKeyWords) {
        if (equalsIgnoringCase(k.word, word))
            return std::uint16_t(k.primary + (secondary ? sortkey::secondaryOffset : 0));
    }
    return std::nullopt;
}

int compareUsers(const UserRecordView& a, const UserRecordView& b, const SortSpec& sortSpec) {
    int result = 0;
    if (sortSpec.primary >= sortkey::firstPrimary && sortSpec.primary <= sortkey::lastPrimary)
        result = compareByKey(a, b, sortSpec.primary);
    if (result != 0 || sortSpec.secondary == 0)
        return result;
    if (sortSpec.secondary >= sortkey::firstSecondary &&
        sortSpec.secondary <= sortkey::lastSecondary)
        return compareByKey(a, b, std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset));
    return 0;
}

bool sortUsersBy(EditorState& state, const SortSpec& sortSpec) {
    const std::size_t count = state.userCount;
    const std::size_t length = state.recordLength;
    try {
        const auto* base = reinterpret_cast<const std::uint8_t*>(state.image.constData());
        std::vector<std::uint32_t> order(count);
        RecordGather gather(state.image, length);
        // Every entry is built anew from its record, while the record is in the cache for the
        // move; the marks move with the records.
        std::vector<UserEntry> entries = state.entries;
        // The records are moved a chunk at a time, by whichever thread takes the chunk first.
        constexpr std::size_t kChunk = 2048;
        const std::size_t chunks = (count + kChunk - 1) / kChunk;
        std::atomic<std::size_t> nextChunk{0};
        // Moves chunks until none is left, once `settledTo(end)` says that the users up to
        // `end` stand where they stay; answers how many of the users it moved are marked.
        const auto moveChunks = [&](const auto& settledTo) {
            std::uint32_t marked = 0;
            for (std::size_t c; (c = nextChunk.fetch_add(1)) < chunks;) {
                const std::size_t first = c * kChunk;
                const std::size_t end = std::min(count, first + kChunk);
                if (!settledTo(end))
                    break;
                gather.range(order, first, end, [&](std::size_t i, const std::uint8_t* record) {
                    const UserRecordView rec(record, length);
                    UserEntry& entry = entries[i];
                    describeEntry(entry, rec);
                    entry.markedDeleted = rec.isDeleted();
                    entry.changed = 1;
                    marked += entry.markedDeleted ? 1 : 0;
                });
            }
            return marked;
        };
        // On a board larger than the processor's cache the move waits on memory: there a
        // thread of its own moves the users whose places are settled while the others are
        // still being sorted. On a smaller one they are moved here afterwards, while they are
        // still in this processor's cache.
        SettledPart settledPart;
        std::uint32_t markedByMover = 0;
        std::jthread mover;
        if (std::size_t(state.image.size()) >= gather::kStreamedFrom) {
            try {
                mover = std::jthread([&] {
                    // The new image's pages are taken from the system while the keys are read.
                    gather.populate();
                    markedByMover = moveChunks(
                        [&](std::size_t upTo) { return settledPart.reached(upTo); });
                });
            } catch (const std::system_error&) {
                // No thread to be had: all of it here afterwards.
            }
        }
        const auto settled = [&](std::size_t end) { settledPart.publish(end); };
        try {
            sortUserOrder(order, base, length, sortSpec, settled);
        } catch (...) {
            settledPart.abandon();
            throw;
        }
        std::uint32_t marked = moveChunks([](std::size_t) { return true; });
        if (mover.joinable())
            mover.join();
        marked += markedByMover;
        std::vector<std::uint32_t> origin = state.base.reordered(order);
        QByteArray sorted = gather.finish(count);
        // Nothing could fail from here on: the list changes all at once or not at all.
        if (state.ui)
            state.ui->removeAllRows();
        state.image = std::move(sorted);
        state.entries = std::move(entries);
        state.setDeletedCount(marked);
        state.base.origin = std::move(origin);
        // The user now first may be one whose length byte is 0: the file must keep reading
        // with the same record length.
        keepRecordLength(reinterpret_cast<std::uint8_t*>(state.image.data()),
                         std::size_t(state.image.size()), state.recordLength);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state.history.clear(); // the steps name users by their old places
    fillUserView(state);
    state.modified = 1;
    return true;
}

SortSpec loadSortSpec(const QString& profilePath) {
    const Profile profile(profilePath);
    if (const auto bytes = profile.bytes(QLatin1String(kSortDataKey))) {
        if (const auto sortSpec = sortSpecFromBytes(*bytes))
            return *sortSpec;
    }
    return SortSpec{};
}

bool saveSortSpec(const QString& profilePath, const SortSpec& sortSpec) {
    Profile profile(profilePath);
    return profile.setBytes(QLatin1String(kSortDataKey), sortSpecBytes(sortSpec));
}

void sortUsers(EditorState& state, EditingDialogs& dialogs, const QString& profilePath) {
    if (!confirmBoardIdle(state))
        return;
    SortSpec sortSpec = loadSortSpec(profilePath);
    if (!dialogs.selectSortKeys(sortSpec))
        return;
    saveSortSpec(profilePath, sortSpec);
    const LongOperationScope busy;
    // The sort starts from the file as it is now, with the callers the board added meanwhile.
    state.lastStore.clear();
    const bool merged =
        mergeFileAsItIsNow(state, state.settings.userBbs,
                           QStringLiteral("the users were not sorted"), MergeCheck::EveryUser);
    showStoreReport(state, QStringLiteral("Zarn/PM - Sort Users"), QString(), !merged);
    if (merged)
        sortUsersBy(state, sortSpec);
}

} // namespace zarn
