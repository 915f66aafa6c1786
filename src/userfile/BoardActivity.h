#pragma once

namespace zarn {

class Operator;
struct Settings;

// True while the board keeps a node activity flag, a regular file named ACTIVE??.BBS (letter
// case ignored), in its MaxDir directory. A directory that is missing or cannot be read counts
// as idle; an empty MaxDir means the root directory.
bool boardActive(const Settings& settings);

// True when the board is idle. Otherwise tells `ui` the operation was not done and returns
// false.
bool confirmBoardIdle(Operator* ui, const Settings& settings);

} // namespace zarn
