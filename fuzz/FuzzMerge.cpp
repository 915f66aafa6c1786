// The merge of the user file as it is now with the base the list was loaded from: a base file
// loaded, some of its users changed by the sysop (and the list sorted, at times), then a second
// file merged in as the file on disk, as Save, Pack & Save and the live list do.

#include "FuzzInput.h"

#include "edit/EditorState.h"
#include "edit/Sort.h"
#include "userfile/DiskMerge.h"
#include "userfile/QuietOperator.h"
#include "userfile/UserList.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte of choices, two of the base's length, the base, then the file as it is now.
    if (size < 3)
        return 0;
    const std::uint8_t choices = data[0];
    const std::size_t baseLength = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    QuietOperator ui;
    EditorState state;
    state.ui = &ui;
    state.settings.userBbs = fuzz::writeInput("USER.BBS", data + 3, baseLength);
    if (!loadUserFile(state, state.settings.userBbs) || state.userCount == 0)
        return 0;
    if (choices & 0x10) {
        SortSpec byName;
        byName.ascending = choices & 0x20;
        sortUsersBy(state, byName);
    }
    const std::size_t step = (choices & 0x07) + 1;
    for (std::size_t i = (choices >> 6) % step; i < state.userCount; i += step) {
        state.record(i).set(field::credit, std::uint16_t(i * 7));
        refreshEntry(state, i);
    }
    const QByteArray disk(reinterpret_cast<const char*>(data + 3 + baseLength),
                          qsizetype(size - 3 - baseLength));
    const std::size_t before = state.userCount;
    const DiskMerge merge = mergeDiskIntoList(
        state, disk, choices & 0x08 ? MergeCheck::EveryUser : MergeCheck::ChangedUsers);
    const std::size_t length = state.recordLength;
    if (state.entries.size() != state.userCount ||
        std::size_t(state.image.size()) < state.userCount * length)
        __builtin_trap(); // the users must lie inside the image
    if (merge.merged()) {
        if (state.base.image != disk || state.userCount != before + merge.appended)
            __builtin_trap(); // the base is the file as it is now, with every user it added
    } else if (state.userCount != before) {
        __builtin_trap(); // a refused merge changes nothing
    }
    for (const std::uint32_t user : merge.updated)
        if (user >= state.userCount)
            __builtin_trap();
    return 0;
}
