#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

// The user file as the editor last read or wrote it: what the sysop's working copy started
// from. Comparing it with the file as it is now tells what another program (the board) changed
// since, and comparing it with the working copy what the sysop changed.
struct BaseCopy {
    bool known = false; // false until a load succeeded
    QByteArray image;   // every byte of the file as it then was
    // The base record of each user once the list was reordered; empty while user i is record i.
    std::vector<std::uint32_t> origin;

    std::uint32_t recordOf(std::size_t user) const {
        return origin.empty() ? std::uint32_t(user) : origin[user];
    }
    // What `origin` becomes once the users are reordered so that user i is the one that was
    // user order[i]. May throw std::bad_alloc.
    std::vector<std::uint32_t> reordered(const std::vector<std::uint32_t>& order) const {
        std::vector<std::uint32_t> next(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            next[i] = recordOf(order[i]);
        return next;
    }
    void reset(const QByteArray& file) {
        known = true;
        image = file;
        origin.clear();
    }
    void forget() { *this = BaseCopy{}; }
};

} // namespace zarn
