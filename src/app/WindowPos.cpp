/*
 * Translates a window placement between the struct, a Qt rectangle with a top-left origin and a
 * fixed little-endian byte record. of() and geometry() apply the same vertical flip, so a
 * rectangle survives the round trip only when both are given the same desktop height.
 */
#include "app/WindowPos.h"

#include <QtEndian>

namespace zarn {

QByteArray WindowPos::toBytes() const {
    // This order is the byte layout, height before width and y before x; fromBytes() has to read
    // the words back in the same order.
    const std::uint32_t words[9] = {fl,
                                    std::uint32_t(cy),
                                    std::uint32_t(cx),
                                    std::uint32_t(y),
                                    std::uint32_t(x),
                                    insertBehind,
                                    window,
                                    reserved1,
                                    reserved2};
    QByteArray out(kBytes, '\0');
    for (int i = 0; i < 9; ++i)
        qToLittleEndian(words[i], out.data() + 4 * i);
    return out;
}

std::optional<WindowPos> WindowPos::fromBytes(const QByteArray& bytes) {
    if (bytes.size() != kBytes)
        return std::nullopt;
    std::uint32_t w[9];
    for (int i = 0; i < 9; ++i)
        w[i] = qFromLittleEndian<std::uint32_t>(bytes.constData() + 4 * i);
    // The initialisers are positional, so reordering the struct's fields would change what each
    // word means.
    return WindowPos{w[0],
                     std::int32_t(w[1]),
                     std::int32_t(w[2]),
                     std::int32_t(w[3]),
                     std::int32_t(w[4]),
                     w[5],
                     w[6],
                     w[7],
                     w[8]};
}

WindowPos WindowPos::of(const QRect& geometry, int desktopHeight, bool maximized, bool minimized) {
    WindowPos pos;
    pos.fl = kSize | kMove | kShow;
    if (maximized)
        pos.fl |= kMaximized;
    if (minimized)
        pos.fl |= kMinimized;
    pos.cx = geometry.width();
    pos.cy = geometry.height();
    pos.x = geometry.x();
    // On a desktop 1000 high, a window at y 100 and 300 high gets 1000 - (100 + 300) = 600;
    // geometry() turns that back into 1000 - (600 + 300) = 100.
    pos.y = desktopHeight - (geometry.y() + geometry.height());
    return pos;
}

std::optional<QRect> WindowPos::geometry(int desktopHeight) const {
    if (cx <= 0 || cy <= 0)
        return std::nullopt;
    return QRect(x, desktopHeight - (y + cy), cx, cy);
}

int splitBarFromProfile(const std::optional<int>& stored) {
    return stored && *stored > 0 ? *stored : kDefaultSplitBar;
}

} // namespace zarn
