// A pack's lastread journal as the next start reads it: the input as it is, and the input
// framed as a whole journal (header, checksum and end mark) so that the body reader past the
// checksum is reached too; the slots it names are then cleared in a lastread file of this
// target's own, in place of the files the journal names.

#include "FuzzInput.h"

#include "userfile/JournalFormat.h"
#include "userfile/LastRead.h"

#include <QFile>

using namespace zarn;

namespace {

void read(QByteArrayView journal) {
    journal::Frame frame;
    if (journal::readFrame(journal, frame) != journal::State::Whole)
        return;
    if (frame.body.data() < journal.data() ||
        frame.data.data() + frame.data.size() > journal.data() + journal.size())
        __builtin_trap(); // the parts lie outside the bytes read
    std::vector<LastReadFile> files;
    std::vector<std::uint16_t> slots;
    if (!journal::readLastReadBody(frame, files, slots))
        return;
    const QByteArray own = fuzz::filePath("LASTREAD.BBS");
    const QByteArray before(200, '\x7F');
    QFile f(QFile::decodeName(own));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(before) != before.size())
        __builtin_trap();
    f.close();
    for (LastReadFile& file : files) {
        if (file.path.isEmpty() || file.path.contains('\0') || (file.width != 2 && file.width != 4))
            __builtin_trap();
        file.path = own;
    }
    files.resize(std::min<std::size_t>(files.size(), 2));
    clearSlotsInFiles(files, slots);
    if (QFile(QFile::decodeName(own)).size() != before.size())
        __builtin_trap(); // a slot past the end made the file longer
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    read(input);
    if (size < 2)
        return 0;
    const QByteArrayView rest = input.sliced(2);
    const std::size_t bodyLength = (data[0] | (data[1] << 8)) % (std::size_t(rest.size()) + 1);
    QByteArray framed = journal::header(journal::kLastReadKind, FileIdentity{1, 2, 0}, bodyLength,
                                        std::uint64_t(rest.size()) - bodyLength) +
                        rest.toByteArray();
    journal::Crc32 sum;
    sum.add(framed.constData(), std::size_t(framed.size()));
    read(framed + journal::trailer(0, sum));
    return 0;
}
