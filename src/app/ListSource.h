#pragma once

#include "app/ColumnRanks.h"

#include <QByteArrayView>

#include <functional>

namespace zarn {

// What the user list's proxy reads of its source model without asking for cells one by one:
// the texts its filter searches, kept folded with the rows, and the ranking of a column.
class ListSource {
public:
    // The row's texts as ListFilter::matches takes them.
    virtual QByteArrayView filterText(int row) const = 0;
    // Ranks the rows by `column` as they are now. Made on the model's thread; the job holds
    // what it needs and may run on any thread, however the model changes meanwhile.
    virtual std::function<ColumnRanks()> rankingJob(int column) const = 0;

protected:
    ~ListSource() = default;
};

} // namespace zarn
