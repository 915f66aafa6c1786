#pragma once

#include "edit/Sort.h"
#include "userfile/UserFile.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zarn {

// A list's users in sorted order, made beside the list so that it can replace the list's
// image and entries at once.
struct ReorderedUsers {
    std::vector<std::uint32_t> order; // element i: the user that goes to place i
    QByteArray image;               // the records in that order, the bytes after them as they were
    std::vector<UserEntry> entries; // built anew from the records, each marked changed
    std::uint32_t marked = 0;       // entries with the Del mark
};

// The users of `list` in the order of a stable sort by `sortSpec`: by their sort keys
// (writeSortKey), ascending or descending, users with equal keys keeping their order. Element
// i is the user that goes to place i. Throws std::bad_alloc.
std::vector<std::uint32_t> sortedOrder(const UserFile& list, const SortSpec& sortSpec);

// sortedOrder, and the users' records and entries gathered in that order; `list` is left as
// it is. Throws std::bad_alloc.
ReorderedUsers reorderedUsers(const UserFile& list, const SortSpec& sortSpec);

} // namespace zarn
