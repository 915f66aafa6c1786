#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace zarn {

class Operator;

inline constexpr std::size_t kMacroSlotCount = 10;

// One of the ten tool bar slots of ZARNPM.RXD.
struct MacroSlot {
    QString path;  // the macro file; empty: the slot has no macro and its button stays disabled
    QString title; // shown while the pointer rests on the slot's button
    std::optional<QString> bitmapFile; // the word after "*", when the line names a picture
    QImage bitmap;                     // the slot's own picture; null for its numbered one
};
using MacroSlots = std::array<MacroSlot, kMacroSlotCount>;

inline constexpr char kDefaultMacroTitle[] = "User Defined REXX Macro";
inline constexpr char kMacroListFileName[] = "ZARNPM.RXD";

// The slots a ZARNPM.RXD text describes, one per line: the path, an optional "*" and picture
// file, an optional title. Comment lines (";") and empty lines take no slot, lines are read 511
// characters at a time, and lines after the tenth slot are ignored. Pictures are not loaded.
MacroSlots loadMacroList(QByteArrayView text);

// Reads the list file at `path` (no macros when it cannot be read) and loads each named picture;
// a picture that cannot be loaded beeps through `ui` (150 Hz, 150 ms) and leaves the slot with
// its numbered picture. Picture files are found from the current directory.
MacroSlots loadMacroList(const QString& path, Operator* ui);

} // namespace zarn
