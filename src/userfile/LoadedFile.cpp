#include "userfile/LoadedFile.h"

#include "userfile/UserFile.h"

#include <QDir>

namespace zarn {

std::uint32_t userIdentity(const UserRecord& rec) {
    std::uint32_t h = 2166136261u; // FNV-1a
    const auto add = [&h](std::uint8_t byte) { h = (h ^ byte) * 16777619u; };
    for (const char c : rec.textView(field::name))
        add(std::uint8_t(c));
    const std::uint16_t slot = rec.get(field::lastReadPtr);
    add(std::uint8_t(slot));
    add(std::uint8_t(slot >> 8));
    return h;
}

void rememberLoadedFile(UserFile& state, int fd) {
    LoadedFile& loaded = state.loaded;
    loaded = LoadedFile{};
    const std::optional<FileIdentity> identity = identityOf(fd);
    if (!identity)
        return;
    loaded.identity = *identity;
    loaded.identity.size = state.image.size(); // what was read, should the file grow meanwhile
    loaded.users.resize(state.userCount);
    for (std::size_t i = 0; i < state.userCount; ++i)
        loaded.users[i] = userIdentity(state.record(i));
    loaded.known = true;
}

void rememberWrittenUsers(UserFile& state, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end && i < state.loaded.users.size(); ++i)
        state.loaded.users[i] = userIdentity(state.record(i));
}

bool stillLoadedFile(const LockedFile& file, const UserFile& state, std::size_t first,
                     std::size_t end) {
    const std::optional<FileIdentity> now = file.identity();
    if (!now)
        return false;
    const LoadedFile& loaded = state.loaded;
    if (!loaded.known)
        return now->size < 20; // not even a record of the shortest length
    if (!(*now == loaded.identity) || state.recordLength == 0)
        return false;
    const std::size_t length = state.recordLength;
    end = std::min(end, loaded.users.size());
    constexpr std::size_t kRecordsPerRead = 4096;
    QByteArray chunk;
    for (std::size_t at = first; at < end; at += kRecordsPerRead) {
        const std::size_t count = std::min(kRecordsPerRead, end - at);
        chunk.resize(qsizetype(count * length));
        if (file.readAt(std::int64_t(at * length), chunk.data(), chunk.size()) != chunk.size())
            return false;
        auto* base = reinterpret_cast<std::uint8_t*>(chunk.data());
        for (std::size_t k = 0; k < count; ++k)
            if (userIdentity(UserRecord(base + k * length, length)) != loaded.users[at + k])
                return false;
    }
    return true;
}

QString fileChangedText(const QString& userFile, const QString& outcome) {
    return QStringLiteral("The user file %1 was changed by another program after Zarn/PM loaded "
                          "it, so %2: the users in memory no longer match the records on disk. "
                          "Choose Revert to load the file as it is now; changes that were not "
                          "saved are then lost.")
        .arg(QDir::toNativeSeparators(userFile), outcome);
}

QString openFailedText(const QString& userFile, const LockedFile& file) {
    if (file.lockedByOther())
        return QStringLiteral("The user file %1 is locked by another program; Zarn/PM waited "
                              "%2 seconds for it.")
            .arg(QDir::toNativeSeparators(userFile))
            .arg(double(lockWait().count()) / 1000.0);
    return QStringLiteral("The user file %1 could not be opened for writing: %2.")
        .arg(QDir::toNativeSeparators(userFile), file.errorString());
}

} // namespace zarn
