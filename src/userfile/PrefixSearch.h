#pragma once

#include "userfile/Vocabulary.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <utility>

namespace zarn {

// The program's one prefix search: the first user, walking them in the caller's order, whose
// name or else whose alias begins with `prefix`. `textsAt(k)` gives the name and the alias of
// the k-th user of the walk (of `count`); the answer is that k. The texts decide how letters
// compare, each as its users' rules have it:
//  - the record's bytes (ZRN_QueryIndex, in file order): a-z match A-Z, nothing else folds;
//  - the texts the list shows (Find, in the list's order): any letter matches its other case.
inline bool startsWithPrefix(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.first(prefix.size()), prefix);
}
inline bool startsWithPrefix(QStringView text, QStringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

template <typename Prefix, typename TextsAt>
std::optional<std::size_t> firstWithPrefix(std::size_t count, TextsAt textsAt,
                                           const Prefix& prefix) {
    for (std::size_t k = 0; k < count; ++k) {
        const auto [name, alias] = textsAt(k);
        if (startsWithPrefix(name, prefix) || startsWithPrefix(alias, prefix))
            return k;
    }
    return std::nullopt;
}

} // namespace zarn
