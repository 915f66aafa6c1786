#pragma once

#include "userfile/Operator.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace zarn::test {

// An Operator that records what was shown and answers questions from a script.
class RecordingOperator : public Operator {
public:
    struct Shown {
        MessageIcon icon;
        QString title;
        QString text;
        bool question = false;
        bool withCancel = false;
    };

    std::vector<Shown> shown;
    std::deque<Answer> answers; // next answers to questions; empty answers No (or Cancel)
    int beeps = 0;
    std::vector<std::pair<int, int>> tones; // hertz and milliseconds of each beep
    UserRows rows;
    int fills = 0;
    int removals = 0;
    int redraws = 0;     // calls of redrawRows
    int redrawnRows = 0; // rows they carried
    int updates = 0;
    QStringList statusMessages;
    QStringList warnings; // remarks for a log
    bool failFill = false;
    std::optional<std::uint32_t> selected;
    std::vector<std::uint32_t> selection; // several selected rows; empty: `selected` alone
    bool commandStateModified = false;
    bool commandStateAnyDeleted = false;

    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    Answer ask(MessageIcon icon, const QString& title, const QString& text,
               bool withCancel) override;
    void beep(int hertz, int milliseconds) override;
    bool fillRows(UserRows newRows) override;
    void removeAllRows() override;
    void redrawRows(UserRows changed) override;
    void updateRows(UserRows changed) override;
    bool appendRows(UserRows added) override;
    void showStatusMessage(const QString& text) override;
    void warn(const QString& text) override { warnings.push_back(text); }
    std::optional<std::uint32_t> firstSelectedRow() override {
        return selection.empty() ? selected : std::optional(selection.front());
    }
    std::vector<std::uint32_t> selectedRows() override {
        return selection.empty() ? Operator::selectedRows() : selection;
    }
    std::size_t hiddenSelected = 0; // selected users the view's filter hides
    std::size_t hiddenSelectedCount() override { return hiddenSelected; }
    std::vector<std::uint32_t> hiddenUsers; // the users the view's filter hides
    std::size_t hiddenCountOf(const std::vector<std::uint32_t>& users) override {
        return std::size_t(std::count_if(users.begin(), users.end(), [this](std::uint32_t u) {
            return std::find(hiddenUsers.begin(), hiddenUsers.end(), u) != hiddenUsers.end();
        }));
    }
    std::vector<std::int32_t> moved; // the places of the last usersMoved
    void usersMoved(const std::vector<std::int32_t>& places) override { moved = places; }
    bool revealAndSelectUser(std::uint32_t index) override;
    std::optional<std::uint32_t> searchString(const QString& prefix) override;
    std::vector<std::uint32_t> shownOrder; // the users the view shows; empty: every row
    std::optional<std::uint32_t> neighbourRow(std::uint32_t index, int step) override;
    // The rows filled, those of `shownOrder` (or every one) in that order.
    std::optional<ShownRows> shownRows() override {
        ShownRows shown{std::make_shared<const UserRows>(rows), {}};
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (shownOrder.empty())
                shown.order.push_back(std::uint32_t(r));
        for (const std::uint32_t user : shownOrder)
            shown.order.push_back(std::uint32_t(rows.rowOfUser(user)));
        return shown;
    }
    void commandStateChanged(bool modified, bool anyDeleted) override;

    // Texts of the boxes shown, in order ("title|text").
    QStringList messages() const;
    void clear();
};

} // namespace zarn::test
