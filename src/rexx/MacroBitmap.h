#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace zarn {

// The picture of an OS/2 bitmap file: a single bitmap ("BM") or the first one of a bitmap
// array ("BA"), with the 12-byte or a longer (16 to 64 bytes) information header, 1, 4, 8 or
// 24 bits per pel, uncompressed. The bits start at the file header's bits offset, counted from
// that header. Icons, pointers, and files whose sizes or offsets run past their end give a
// null image.
QImage loadMacroBitmap(QByteArrayView file);
QImage loadMacroBitmap(const QString& path);

} // namespace zarn
