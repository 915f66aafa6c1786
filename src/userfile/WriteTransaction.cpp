/*
 * Prepares the user file for a write in three ordered steps, opening it, completing a pending
 * journal and merging; the first that fails skips the rest, leaves its reason in both error texts
 * and closes the file.
 */
#include "userfile/WriteTransaction.h"

#include "userfile/Journal.h"
#include "userfile/LoadedFile.h"
#include "userfile/Recovery.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserFile.h"

namespace zarn {

bool WriteTransaction::begin(UserFile& state, const QString& userFile, const QString& outcome,
                             MergeCheck check, Unloaded unloaded) {
    m_error.clear();
    const auto failed = [&](const QString& why) {
        m_error = why;
        state.lastStore.error = why;
        m_file.close();
        return false;
    };
    const QByteArray path = nativePath(userFile);
    if (!m_file.open(path))
        return failed(openFailedText(userFile, m_file));
    std::vector<FoundJournal> found;
    if (!recoverJournal(m_file, path, &found))
        return failed(recoveryFailedText(found, userFile));
    // Only a list with no known base under Allow skips the merge. mergeBeforeWrite leaves its
    // reason in state.lastStore.error, which failed() copies to m_error.
    if ((unloaded == Unloaded::Refuse || state.base.known) &&
        !mergeBeforeWrite(state, m_file, userFile, outcome, check))
        return failed(state.lastStore.error);
    return true;
}

} // namespace zarn
