/*
 * Takes the place of the user interface in tests: what would be shown is stored in public fields,
 * and questions are answered from a queue filled beforehand. The row calls all work on the one
 * `rows` object, which the search and neighbour lookups read, so these find nothing until rows
 * have been filled or appended. The counters let a test tell which kind of list update was
 * requested.
 */
#include "RecordingOperator.h"

#include "userfile/PrefixSearch.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace zarn::test {

void RecordingOperator::showMessage(MessageIcon icon, const QString& title, const QString& text) {
    shown.push_back({icon, title, text});
}

Answer RecordingOperator::ask(MessageIcon icon, const QString& title, const QString& text,
                              bool withCancel) {
    shown.push_back({icon, title, text, true, withCancel});
    // An unscripted question is declined, so a test has to queue a Yes for an operation to get
    // past it.
    if (answers.empty())
        return withCancel ? Answer::Cancel : Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingOperator::beep(int hertz, int milliseconds) {
    ++beeps;
    tones.emplace_back(hertz, milliseconds);
}

bool RecordingOperator::fillRows(UserRows newRows) {
    // A refused fill leaves the old rows in place and is not counted in `fills`.
    if (failFill)
        return false;
    ++fills;
    rows = std::move(newRows);
    return true;
}

void RecordingOperator::removeAllRows() {
    ++removals;
    rows = UserRows();
    selected.reset();
    selection.clear();
}

void RecordingOperator::redrawRows(UserRows changed) {
    ++redraws;
    redrawnRows += int(changed.size());
    rows.update(changed);
}

void RecordingOperator::updateRows(UserRows changed) {
    ++updates;
    rows.update(changed, true);
}

bool RecordingOperator::appendRows(UserRows added) {
    rows.append(added);
    return true;
}

void RecordingOperator::showStatusMessage(const QString& text) {
    statusMessages.push_back(text);
}

bool RecordingOperator::revealAndSelectUser(std::uint32_t index) {
    if (index >= rows.size())
        return false;
    selected = index;
    // firstSelectedRow and selectedRows prefer `selection` to `selected`, so an old multiple
    // selection would hide the user just selected.
    selection.clear();
    return true;
}

std::optional<std::uint32_t> RecordingOperator::searchString(const QString& prefix) {
    const auto texts = [this](std::size_t r) {
        return std::pair(rows.shown(r, UserRows::Shown::Name),
                         rows.shown(r, UserRows::Shown::Alias));
    };
    const auto row = firstWithPrefix(rows.size(), texts, QStringView(prefix));
    if (!row)
        return std::nullopt;
    // The search yields a row position; callers get the user index stored in that row.
    return rows.row(*row).index;
}

std::optional<std::uint32_t> RecordingOperator::neighbourRow(std::uint32_t index, int step) {
    std::vector<std::uint32_t> order = shownOrder;
    if (order.empty()) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            order.push_back(rows.row(r).index);
    }
    const auto at = std::find(order.begin(), order.end(), index);
    if (at == order.end())
        return std::nullopt;
    // The step counts places in the shown order, not user indexes: with {5, 2, 9}, index 2 and
    // step 1 give 9, and step 2 gives place 3, which is past the end. The signed type lets a step
    // before the first row become negative and be refused.
    const std::ptrdiff_t to = (at - order.begin()) + step;
    if (to < 0 || to >= std::ptrdiff_t(order.size()))
        return std::nullopt;
    return order[std::size_t(to)];
}

void RecordingOperator::commandStateChanged(bool modified, bool anyDeleted) {
    commandStateModified = modified;
    commandStateAnyDeleted = anyDeleted;
}

QStringList RecordingOperator::messages() const {
    QStringList out;
    for (const Shown& s : shown)
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Scripted answers, rows, selection, status messages and the fill, redraw and update counts
// survive this.
void RecordingOperator::clear() {
    shown.clear();
    beeps = 0;
    tones.clear();
    warnings.clear();
}

} // namespace zarn::test
