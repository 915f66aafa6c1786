// The recovery file's reader, then the restore of what it read into a loaded list. The input
// is read twice: as a whole file, and as the items of one batch behind a sound header, so that
// the items and the restore are reached past the checksums.

#include "FuzzInput.h"

#include "edit/EditorState.h"
#include "userfile/KeptChanges.h"
#include "userfile/QuietOperator.h"
#include "userfile/RestoreKeptChanges.h"
#include "userfile/UserList.h"

using namespace zarn;

namespace {

constexpr std::uint16_t kLength = 240;
constexpr std::uint16_t kUsers = 4;

void restore(const KeptChangesRead& read) {
    if (read.outcome != KeptChangesRead::Outcome::Read)
        return;
    const KeptChanges& kept = read.changes;
    if (kept.users.size() != kept.changed.size() ||
        std::size_t(kept.base.size()) != kept.users.size() * kept.recordLength ||
        std::size_t(kept.work.size()) != kept.users.size() * kept.recordLength)
        __builtin_trap();
    QuietOperator ui;
    EditorState state;
    state.ui = &ui;
    QByteArray file(kUsers * kLength, '\0');
    file[161] = char(kLength / 20); // the first record gives the record length
    state.settings.userBbs = fuzz::writeInput(
        "USER.BBS", reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()));
    loadUserFile(state, state.settings.userBbs);
    restoreKeptChanges(state, kept);
    if (state.entries.size() != state.userCount ||
        std::size_t(state.image.size()) < std::size_t(state.userCount) * state.recordLength)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    restore(parseKeptChanges(input));
    restore(parseKeptChanges(keptformat::header("/fuzz/USER.BBS", {}, kLength, kUsers) +
                             keptformat::batch(input)));
    return 0;
}
