#include "rexx/MacroList.h"

#include "rexx/MacroBitmap.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/Operator.h"

#include <QFile>

namespace zarn {
namespace {

constexpr qsizetype kLineChunk = 511;
constexpr qsizetype kPathLimit = 260;
constexpr qsizetype kTitleLimit = 80;

bool isBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

qsizetype skipBlanks(QByteArrayView line, qsizetype i) {
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return i;
}

qsizetype skipWord(QByteArrayView line, qsizetype i) {
    while (i < line.size() && !isBlank(line[i]))
        ++i;
    return i;
}

// The text as a file opened in text mode reads it: CR LF becomes LF.
QByteArray textMode(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.append(text[i]);
    }
    return out;
}

MacroSlot slotFromLine(QByteArrayView line) {
    MacroSlot slot;
    const QByteArrayView first = line.first(skipWord(line, 0));
    slot.path = QFile::decodeName(first.first(qMin(first.size(), kPathLimit)).toByteArray());

    qsizetype i = skipBlanks(line, first.size());
    if (i < line.size() && line[i] == '*') {
        ++i;
        const qsizetype end = skipWord(line, i);
        const QByteArrayView word = line.sliced(i, qMin(end - i, kPathLimit));
        slot.bitmapFile = QFile::decodeName(word.toByteArray());
        i = end;
    }
    i = skipBlanks(line, i);
    if (i < line.size())
        slot.title = QString::fromLocal8Bit(line.sliced(i)).left(kTitleLimit);
    else
        slot.title = QString::fromLatin1(kDefaultMacroTitle);
    return slot;
}

} // namespace

MacroSlots loadMacroList(QByteArrayView raw) {
    MacroSlots slots;
    const QByteArray text = textMode(raw);
    std::size_t next = 0;
    qsizetype pos = 0;
    while (next < slots.size() && pos < text.size()) {
        // One read: up to and including a line feed, at most kLineChunk characters.
        qsizetype end = text.indexOf('\n', pos);
        end = end < 0 ? text.size() : end + 1;
        end = qMin(end, pos + kLineChunk);
        QByteArrayView line = QByteArrayView(text).sliced(pos, end - pos);
        pos = end;

        // What was read is a C string: it ends at its first NUL, and is cut at its line feed.
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line = line.first(nul);
        if (line.startsWith(';'))
            continue;
        if (const qsizetype lf = line.indexOf('\n'); lf >= 0)
            line = line.first(lf);
        if (line.isEmpty())
            continue;
        slots[next++] = slotFromLine(line);
    }
    return slots;
}

MacroSlots loadMacroList(const QString& path, Operator* ui) {
    // A FIFO in the list's place would keep the worker waiting for a writer at start-up.
    const std::optional<QByteArray> text = readWholeFile(nativePath(path)).bytes;
    if (!text)
        return {};
    MacroSlots slots = loadMacroList(QByteArrayView(*text));
    for (MacroSlot& slot : slots) {
        if (!slot.bitmapFile)
            continue;
        slot.bitmap = loadMacroBitmap(*slot.bitmapFile);
        if (slot.bitmap.isNull() && ui)
            ui->beep(150, 150);
    }
    return slots;
}

} // namespace zarn
