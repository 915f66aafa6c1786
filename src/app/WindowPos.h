#pragma once

#include <QByteArray>
#include <QRect>

#include <cstdint>
#include <optional>

namespace zarn {

// The frame's stored position: 36 bytes, nine little-endian 32-bit fields. `y` is the bottom
// edge with the desktop's origin at its bottom-left corner.
struct WindowPos {
    static constexpr std::uint32_t kMinimized = 0x0400;
    static constexpr std::uint32_t kMaximized = 0x0800;
    static constexpr std::uint32_t kSize = 0x0001, kMove = 0x0002, kShow = 0x0008;
    static constexpr int kBytes = 36;

    std::uint32_t fl = 0;
    std::int32_t cy = 0;
    std::int32_t cx = 0;
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::uint32_t insertBehind = 0;
    std::uint32_t window = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;

    QByteArray toBytes() const;
    // Nothing unless exactly 36 bytes.
    static std::optional<WindowPos> fromBytes(const QByteArray& bytes);

    // The position of a window whose normal geometry is `geometry` (top-left origin) on a
    // desktop `desktopHeight` high, sized, moved and shown, maximized or minimized as it is.
    static WindowPos of(const QRect& geometry, int desktopHeight, bool maximized, bool minimized);
    // The stored position as a geometry with the origin at the top-left, or nothing when it
    // holds no size.
    std::optional<QRect> geometry(int desktopHeight) const;

    friend bool operator==(const WindowPos&, const WindowPos&) = default;
};

// The split bar position read back from the profile's text: missing, 0 (or less) gives 255.
int splitBarFromProfile(const std::optional<int>& stored);
inline constexpr int kDefaultSplitBar = 255;

} // namespace zarn
