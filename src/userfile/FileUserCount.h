#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zarn {

// How many whole records the user file at `path` holds now, by the record length its first
// record gives; nullopt when the file cannot be opened or read.
std::optional<std::int64_t> usersInFile(const QString& path);

} // namespace zarn
