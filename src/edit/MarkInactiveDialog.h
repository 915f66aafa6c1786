#pragma once

#include "edit/MarkInactive.h"

#include <QDialog>

#include <memory>

namespace Ui {
class MarkInactiveDialog;
}

namespace zarn {

// "Zarn/PM - Mark Inactive Users": the cutoff (days ago or a date) and the privilege to keep,
// with the number of users the choice flags, counted anew at every change.
class MarkInactiveDialog : public QDialog {
    Q_OBJECT
public:
    MarkInactiveDialog(std::vector<InactiveCandidate> users, DayNumber today,
                       const InactiveRule& rule, QWidget* parent = nullptr);
    ~MarkInactiveDialog() override;

    InactiveRule rule() const;
    std::size_t count() const { return m_count; }

private:
    void recount();

    std::unique_ptr<Ui::MarkInactiveDialog> m_ui;
    std::vector<InactiveCandidate> m_users;
    DayNumber m_today;
    std::size_t m_count = 0;
};

} // namespace zarn
