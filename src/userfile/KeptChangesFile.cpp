/*
 * Keeps a session's recovery file in step with its unsaved changes by holding in memory a copy of
 * what the file already says. Each update compares the list with that copy, user by user, and
 * appends one batch holding only the bytes that differ. When the copy no longer fits the list, or
 * no file is open, the file is built again under a temporary name and renamed into place. A
 * failure drops both copy and descriptor, which sends the next update down the rebuilding path.
 */
#include "userfile/KeptChangesFile.h"

#include "userfile/FileCalls.h"
#include "userfile/KeptChanges.h"
#include "userfile/UserFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {
namespace {

using namespace keptformat;

// Changes appended beyond this much more than the last rewrite wrote make the next update
// rewrite the file.
constexpr std::int64_t kAppendSlack = 1 << 20;

bool anyUnsaved(const UserFile& state) {
    // Without the list's own flag the entries are not looked at, so a `changed` flag alone does
    // not count as unsaved.
    if (!state.modified)
        return false;
    const std::size_t count = std::min<std::size_t>(state.userCount, state.entries.size());
    for (std::size_t i = 0; i < count; ++i)
        if (state.entries[i].changed)
            return true;
    return false;
}

// The user's record in the base copy; its working record when the base has none (never so for
// a list that a load filled).
const char* baseRecord(const UserFile& state, std::size_t user) {
    const std::size_t length = state.recordLength;
    // The user's place in the list may differ from its place in the base. With records of 100
    // bytes and a base image of 300, record 2 ends at 300 and is used, while record 3 would end at
    // 400 and gives the working record.
    const std::size_t record = state.base.recordOf(user);
    if ((record + 1) * length <= std::size_t(state.base.image.size()))
        return state.base.image.constData() + record * length;
    return state.image.constData() + user * length;
}

// The span from the first to the last byte in which a and b differ; false when they do not.
bool differingSpan(const char* a, const char* b, std::size_t length, std::size_t& first,
                   std::size_t& end) {
    // Equal records must leave here: the two loops below have no bounds check and rely on a
    // differing byte to stop them.
    if (std::memcmp(a, b, length) == 0)
        return false;
    // For "abcdef" and "abXdYf" this gives first 2 and end 5: three bytes, the equal "d" between
    // the differences included.
    first = 0;
    while (a[first] == b[first])
        ++first;
    end = length;
    while (a[end - 1] == b[end - 1])
        --end;
    return true;
}

// A null `changed` leaves the flag out, as 'B' items carry none. A span of three bytes takes 16
// bytes as a 'W' item and 12 as a 'B' item.
void appendSpan(QByteArray& items, char kind, std::uint32_t user, const std::int32_t* changed,
                const char* record, std::size_t first, std::size_t end) {
    items.append(kind);
    appendU32(items, user);
    if (changed)
        appendU32(items, std::uint32_t(*changed));
    appendU16(items, std::uint16_t(first));
    appendU16(items, std::uint16_t(end - first));
    items.append(record + first, qsizetype(end - first));
}

} // namespace

bool KeptChangesFile::fail(const QString& what, int error) {
    m_error = QStringLiteral("%1: %2").arg(what, systemErrorText(error));
    // With the descriptor gone, update() cannot append after a batch that may be half written.
    forget();
    return false;
}

void KeptChangesFile::forget() {
    m_fd.reset();
    m_size = 0;
    m_slot.clear();
    m_changed.clear();
    m_base.clear();
    m_work.clear();
    m_origin.clear();
}

bool KeptChangesFile::update(const UserFile& state, const QByteArray& userFile) {
    if (!anyUnsaved(state))
        return remove();
    // The size is set to 0 so that the comparison with m_identity goes by device and inode alone.
    const FileIdentity identity{state.loaded.identity.device, state.loaded.identity.inode, 0};
    const std::size_t count = std::min<std::size_t>(state.userCount, state.entries.size());
    if (!m_fd.isOpen() || userFile != m_userFile || identity != m_identity ||
        state.recordLength != m_length || count != m_count || state.base.origin != m_origin)
        return rewrite(state, userFile, identity);
    // This already moves the in-memory copy on to `state`, before anything is written. That holds
    // because append() forgets the copy when it fails and rewrite() builds it afresh.
    const QByteArray items = changesSince(state);
    if (items.isEmpty())
        return true;
    if (m_size + items.size() > 2 * m_rewrittenSize + kAppendSlack)
        return rewrite(state, userFile, identity);
    return append(items);
}

void KeptChangesFile::enter(QByteArray& items, const UserFile& state, std::size_t user) {
    const std::size_t length = m_length;
    const char* base = baseRecord(state, user);
    const char* work = state.image.constData() + user * length;
    const std::int32_t changed = state.entries[user].changed;
    // The new slot is the next free index, so this must come before the push_back. Slots of users
    // that left are not reused; a user that comes back gets a new one.
    m_slot[user] = std::int32_t(m_changed.size());
    m_changed.push_back(changed);
    m_base.append(base, qsizetype(length));
    m_work.append(work, qsizetype(length));
    items.append(kEnter);
    appendU32(items, std::uint32_t(user));
    appendU32(items, std::uint32_t(changed));
    items.append(base, qsizetype(length));
    items.append(work, qsizetype(length));
}

QByteArray KeptChangesFile::changesSince(const UserFile& state) {
    QByteArray items;
    const std::size_t length = m_length;
    // Every command passes here: the scan over all users stays a tight loop.
    const UserEntry* entries = state.entries.data();
    // This pointer stays good across enter(), which sets elements of m_slot but does not resize
    // it.
    std::int32_t* slots = m_slot.data();
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::int32_t changed = entries[i].changed;
        const std::int32_t slot = slots[i];
        if (!changed && slot < 0)
            continue;
        if (!changed) {
            items.append(kLeave);
            appendU32(items, std::uint32_t(i));
            slots[i] = -1;
            continue;
        }
        if (slot < 0) {
            enter(items, state, i);
            continue;
        }
        const std::size_t at = std::size_t(slot) * length;
        // Taken anew for each user, since enter() appends to m_work and m_base and may move their
        // buffers.
        char* work = m_work.data() + at;
        char* base = m_base.data() + at;
        const char* workNow = state.image.constData() + i * length;
        const char* baseNow = baseRecord(state, i);
        std::size_t first = 0, end = 0;
        const bool workDiffers = differingSpan(workNow, work, length, first, end);
        if (workDiffers || changed != m_changed[std::size_t(slot)]) {
            // Only the flag changed: the item carries it with an empty span.
            if (!workDiffers)
                first = end = 0;
            appendSpan(items, kWork, std::uint32_t(i), &changed, workNow, first, end);
            std::memcpy(work + first, workNow + first, end - first);
            m_changed[std::size_t(slot)] = changed;
        }
        // The base moves when the board's changes were merged into the list.
        if (differingSpan(baseNow, base, length, first, end)) {
            appendSpan(items, kBase, std::uint32_t(i), nullptr, baseNow, first, end);
            std::memcpy(base + first, baseNow + first, end - first);
        }
    }
    return items;
}

bool KeptChangesFile::rewrite(const UserFile& state, const QByteArray& userFile,
                              const FileIdentity& identity) {
    // Must precede the lock test below: flock conflicts between separate opens even within one
    // process, so this session's own lock would look like another's.
    forget();
    m_userFile = userFile;
    m_identity = identity;
    m_length = state.recordLength;
    m_count = std::min<std::size_t>(state.userCount, state.entries.size());
    m_origin = state.base.origin;
    m_slot.assign(m_count, -1);
    QByteArray items;
    // An empty origin means user i is record i, and no 'O' item is needed.
    if (!m_origin.empty()) {
        items.append(kOrder);
        for (std::size_t i = 0; i < m_count; ++i)
            appendU32(items, state.base.recordOf(i));
    }
    for (std::size_t i = 0; i < m_count; ++i)
        if (state.entries[i].changed)
            enter(items, state, i);
    const QByteArray head = header(userFile, identity, std::uint16_t(m_length),
                                   std::uint16_t(m_count));
    const QByteArray first = batch(items);

    // A file there that another session holds is that session's, running still.
    {
        const UniqueFd old(::open(m_path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (old.isOpen() && ::flock(old.get(), LOCK_EX | LOCK_NB) != 0)
            return fail(QStringLiteral("another Zarn/PM keeps its unsaved changes there"),
                        EWOULDBLOCK);
    }
    const QByteArray fresh = m_path + ".new";
    FileCalls& calls = fileCalls();
    // A file left by an interrupted rewrite would make the O_EXCL open fail.
    calls.unlink(fresh.constData());
    UniqueFd fd(calls.open(fresh.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isOpen())
        return fail(QStringLiteral("it cannot be created"), errno);
    const auto failed = [&](const QString& what) {
        // Saved first, as unlink may change errno.
        const int error = errno;
        calls.unlink(fresh.constData());
        return fail(what, error);
    };
    // The mode given at creation is narrowed by the umask only; make it exact.
    if (::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return failed(QStringLiteral("it cannot be prepared"));
    // The contents are flushed before the rename, so that a crash cannot leave the final name on
    // an incomplete file.
    if (!writePieces(fd.get(), m_path, {head, first}) || !syncFile(fd.get(), m_path))
        return failed(QStringLiteral("it cannot be written"));
    // The lock belongs to the open file, not its name, so the file is already locked when it
    // appears at m_path.
    if (calls.rename(fresh.constData(), m_path.constData()) != 0)
        return failed(QStringLiteral("it cannot be put in place"));
    if (!syncDirectoryOf(m_path))
        return fail(QStringLiteral("it cannot be flushed to disk"), errno);
    // Kept only once every step has succeeded; an earlier return leaves m_fd closed.
    m_fd = std::move(fd);
    m_size = m_rewrittenSize = head.size() + first.size();
    return true;
}

bool KeptChangesFile::append(const QByteArray& items) {
    const QByteArray framed = batch(items);
    if (!writePieces(m_fd.get(), m_path, {framed}) || !syncFile(m_fd.get(), m_path))
        return fail(QStringLiteral("it cannot be written"), errno);
    m_size += framed.size();
    return true;
}

bool KeptChangesFile::remove() {
    // Without the descriptor, a file at m_path may belong to another session and is left alone.
    if (!m_fd.isOpen())
        return true;
    // A file that is already gone counts as removed.
    const bool removed = fileCalls().unlink(m_path.constData()) == 0 || errno == ENOENT;
    const int error = errno;
    forget();
    if (!removed)
        return fail(QStringLiteral("it cannot be removed"), error);
    syncDirectoryOf(m_path);
    return true;
}

} // namespace zarn
