// A save's journal as the next start finds it beside the user file, read and carried out by the
// recovery itself: the input as it is, and the input framed as a whole journal meant for the
// user file (its header, checksum and end mark), so that the body reader past the checksum is
// reached too. Whatever it holds, nothing may be written outside the file as it was.

#include "FuzzInput.h"

#include "userfile/FileIo.h"
#include "userfile/Journal.h"
#include "userfile/JournalFormat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;

namespace {

constexpr std::int64_t kUserFileSize = 4096;

void writeBytes(const QByteArray& path, QByteArrayView bytes) {
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), bytes.size()) != bytes.size())
        __builtin_trap();
}

// Recovery of `journal`; only a save's journal: the paths of a pack's would be any file at all.
void recover(const QByteArray& userFile, const QByteArray& journal) {
    journal::Frame frame;
    if (journal::readFrame(journal, frame) == journal::State::Whole &&
        frame.kind != journal::kSaveKind)
        return;
    writeBytes(journalPath(userFile), journal);
    LockedFile file;
    if (!file.open(userFile))
        __builtin_trap();
    recoverJournalAt(file, journalPath(userFile));
    if (file.size() != kUserFileSize)
        __builtin_trap(); // written past the file the records were meant for
    ::unlink(journalPath(userFile).constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray userFile = fuzz::filePath("USER.BBS");
    writeBytes(userFile, QByteArray(kUserFileSize, 'u'));
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    recover(userFile, input.toByteArray());

    // Framed: the first two bytes say how much of the rest is the body, the rest is the data.
    if (size < 2)
        return 0;
    struct stat st {};
    if (::stat(userFile.constData(), &st) != 0)
        __builtin_trap();
    const FileIdentity target{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), kUserFileSize};
    const QByteArrayView rest = input.sliced(2);
    const std::size_t bodyLength = (data[0] | (data[1] << 8)) % (std::size_t(rest.size()) + 1);
    QByteArray framed = journal::header(journal::kSaveKind, target, bodyLength,
                                        std::uint64_t(rest.size()) - bodyLength) +
                        rest.toByteArray();
    journal::Crc32 sum;
    sum.add(framed.constData(), std::size_t(framed.size()));
    recover(userFile, framed + journal::trailer(journal::kBackupMade, sum));
    return 0;
}
