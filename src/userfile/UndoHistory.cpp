/*
 * Keeps editor changes as byte patches that can be swapped in and out of the list. ChangeRecorder
 * copies records before a command alters them, commit cuts the copies down to the differing spans
 * and pushes one step, and undoChange and redoChange fetch a step and give it to swapIn. One swap
 * serves both directions, since what it takes out of the list is what the opposite move puts back.
 */
#include "userfile/UndoHistory.h"

#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zarn {

void UndoHistory::clear() {
    m_steps.clear();
    m_steps.shrink_to_fit();
    m_done = 0;
}

bool UndoHistory::holdsAnyOf(const std::vector<std::uint32_t>& users) const {
    if (users.empty() || m_steps.empty())
        return false;
    std::vector<std::uint32_t> sorted = users;
    std::sort(sorted.begin(), sorted.end());
    for (const UndoStep& step : m_steps)
        for (const UndoStep::Patch& patch : step.patches)
            if (std::binary_search(sorted.begin(), sorted.end(), patch.user))
                return true;
    return false;
}

void UndoHistory::push(UndoStep step) {
    // Drops the undone steps: with 5 steps of which 2 are undone, m_done is 3, the list shrinks to
    // 3 and the new step becomes the fourth.
    m_steps.resize(m_done);
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
}

// The pointer leads into m_steps, so it must be used before the next push or clear.
UndoStep* UndoHistory::stepBack() {
    return canUndo() ? &m_steps[--m_done] : nullptr;
}

UndoStep* UndoHistory::stepForward() {
    return canRedo() ? &m_steps[m_done++] : nullptr;
}

ChangeRecorder::ChangeRecorder(UserFile& state, QString label)
    : m_state(state), m_label(std::move(label)), m_modified(state.modified) {}

// A second touch of one user would add a second patch over the same record; swapIn runs the
// patches in order, so the later one would decide the bytes.
void ChangeRecorder::touch(std::size_t user) {
    if (!m_state.hasUser(user))
        return;
    m_users.push_back(std::uint32_t(user));
    m_changed.push_back(m_state.entries[user].changed);
    m_before.append(m_state.image.constData() + user * m_state.recordLength, m_state.recordLength);
}

void ChangeRecorder::commit() {
    if (m_users.empty())
        return;
    UndoStep step;
    step.label = m_label;
    step.modified = m_modified;
    step.patches.reserve(m_users.size());
    const std::size_t length = m_state.recordLength;
    for (std::size_t k = 0; k < m_users.size(); ++k) {
        const char* before = m_before.constData() + k * length;
        const char* now = m_state.image.constData() + m_users[k] * length;
        // Only the span from the first to the last differing byte is kept.
        std::size_t first = 0;
        while (first < length && before[first] == now[first])
            ++first;
        std::size_t end = length;
        while (end > first && before[end - 1] == now[end - 1])
            --end;
        // If only bytes 10 and 14 differ, first is 10 and end is 15, giving offset 10 and length
        // 5. A record with no difference gets length 0 but keeps its patch, which still carries
        // the `changed` flag.
        UndoStep::Patch patch;
        patch.user = m_users[k];
        patch.offset = std::uint16_t(first);
        patch.length = std::uint16_t(end - first);
        patch.at = std::uint32_t(step.bytes.size());
        patch.changed = m_changed[k];
        step.bytes.append(before + first, qsizetype(end - first));
        step.patches.push_back(patch);
    }
    m_state.history.push(std::move(step));
    m_users.clear();
}

namespace {

// Swaps the step's bytes and flags with the list's, and shows the result.
void swapIn(UserFile& state, UndoStep& step) {
    std::vector<std::uint32_t> users;
    users.reserve(step.patches.size());
    // Fetched once for all patches; buildEntry reads through readRecord, which does not detach the
    // image, so the pointer stays good.
    char* image = state.image.data();
    char* bytes = step.bytes.data();
    for (UndoStep::Patch& patch : step.patches) {
        if (!state.hasUser(patch.user))
            continue;
        char* record = image + std::size_t(patch.user) * state.recordLength + patch.offset;
        std::swap_ranges(record, record + patch.length, bytes + patch.at);
        std::swap(state.entries[patch.user].changed, patch.changed);
        buildEntry(state, patch.user);
        users.push_back(patch.user);
    }
    const int modified = state.modified;
    state.modified = step.modified;
    step.modified = modified;
    redrawUserRows(state, users);
}

} // namespace

bool undoChange(UserFile& state) {
    UndoStep* step = state.history.stepBack();
    if (step)
        swapIn(state, *step);
    return step != nullptr;
}

bool redoChange(UserFile& state) {
    UndoStep* step = state.history.stepForward();
    if (step)
        swapIn(state, *step);
    return step != nullptr;
}

} // namespace zarn
