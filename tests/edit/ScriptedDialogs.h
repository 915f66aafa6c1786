#pragma once

#include "edit/EditUserForm.h"
#include "edit/EditingDialogs.h"
#include "edit/MarkInactive.h"
#include "edit/Sort.h"

#include <deque>
#include <functional>

namespace zarn::test {

// Editing dialogs that answer from a script and remember what they were shown.
class ScriptedDialogs : public EditingDialogs {
public:
    // How an Edit User step ends: true for "Save", false for "Cancel", or any EditUserEnd.
    struct StepEnd {
        EditUserEnd end;
        StepEnd(bool saved) : end(saved ? EditUserEnd::Save : EditUserEnd::Cancel) {}
        StepEnd(EditUserEnd e) : end(e) {}
    };
    // Edit User: each call takes the next step; a step changes the form and answers how the
    // dialog ends. No step left answers Cancel.
    std::deque<std::function<StepEnd(EditUserForm&)>> editSteps;
    std::vector<EditUserForm> formsShown;
    std::vector<EditUserNeighbours> neighboursShown;

    std::optional<std::size_t> templateChoice;
    std::vector<QByteArray> templatesShown;
    QString templateScope;

    std::optional<SortSpec> sortChoice; // nothing answers Cancel
    std::optional<SortSpec> sortShown;

    std::optional<QString> findText;
    int findAsked = 0;

    std::optional<QString> exportPath;          // nothing answers Cancel
    QString exportSuggested;                    // the name the export's file dialog offered
    std::optional<InactiveRule> inactiveChoice; // nothing answers Cancel
    std::vector<InactiveCandidate> inactiveShown;
    DayNumber inactiveToday = 0;

    EditUserEnd editUser(EditUserForm& form, const EditUserLists&,
                         EditUserNeighbours neighbours) override {
        formsShown.push_back(form);
        neighboursShown.push_back(neighbours);
        if (editSteps.empty())
            return EditUserEnd::Cancel;
        auto step = std::move(editSteps.front());
        editSteps.pop_front();
        return step(form).end;
    }
    bool selectKeys(KeySet&) override { return false; }
    std::optional<std::size_t> selectTemplate(const std::vector<QByteArray>& names,
                                              const QString& scope) override {
        templatesShown = names;
        templateScope = scope;
        return templateChoice;
    }
    bool selectSortKeys(SortSpec& sortSpec) override {
        sortShown = sortSpec;
        if (!sortChoice)
            return false;
        sortSpec = *sortChoice;
        return true;
    }
    std::optional<QString> askFindText() override {
        ++findAsked;
        return findText;
    }
    std::optional<QString> chooseExportFile(const QString& suggestedName) override {
        exportSuggested = suggestedName;
        return exportPath;
    }
    bool markInactive(const std::vector<InactiveCandidate>& users, DayNumber today,
                      InactiveRule& rule) override {
        inactiveShown = users;
        inactiveToday = today;
        if (!inactiveChoice)
            return false;
        rule = *inactiveChoice;
        return true;
    }
};

} // namespace zarn::test
