#include "areas/AreaFile.h"

#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/Operator.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

// The least a record can be and still give anything: a record shorter than this ends before
// the first byte of its message path, so it holds neither path and can name no area. Stepping
// by at least this much skips only records that would have given nothing, and a length field
// of 1 no longer means a step per byte.
constexpr std::size_t kLeastUsefulRecord = area::msgPathOffset + 1;

} // namespace

bool AreaFileReader::open(const QByteArray& path) {
    m_bytes.clear();
    m_done = true;
    m_error.clear();
    ReadableFile file = openRegularFileForReading(path);
    const UniqueFd fd = std::move(file.fd);
    struct stat st {};
    if (!fd.isOpen()) {
        m_error = file.error;
        return false;
    }
    bool ok = ::fstat(fd.get(), &st) == 0;
    if (!ok)
        m_error = qt_error_string(errno);
    QByteArray bytes;
    if (ok) {
        // Read in pieces, so that a halt signal is seen while a very large file is read.
        constexpr std::int64_t kPiece = 1 << 20;
        bytes.resize(qsizetype(st.st_size));
        std::int64_t done = 0;
        while (ok && done < bytes.size()) {
            const std::int64_t want = std::min<std::int64_t>(kPiece, bytes.size() - done);
            const std::int64_t got = readFully(fd.get(), bytes.data() + done, want);
            ok = got >= 0 && !haltSignalPending();
            if (!ok)
                m_error =
                    got < 0 ? qt_error_string(errno) : QStringLiteral("stopped by a halt signal");
            done += std::max<std::int64_t>(got, 0);
            if (got < want)
                break; // the file got shorter while it was read
        }
        bytes.truncate(qsizetype(done));
    }
    if (!ok)
        return false;
    openBytes(std::move(bytes));
    return true;
}

void AreaFileReader::openBytes(QByteArray bytes) {
    m_bytes = std::move(bytes);
    m_offset = 0;
    m_structLen = 0;
    m_step = 0;
    m_done = false;
}

bool AreaFileReader::next(AreaRecord& record) {
    if (m_done || std::size_t(m_bytes.size()) < kAreaBlockSize ||
        m_offset > std::size_t(m_bytes.size()) - kAreaBlockSize) {
        m_done = true;
        return false;
    }
    const QByteArrayView block =
        QByteArrayView(m_bytes).sliced(qsizetype(m_offset), qsizetype(kAreaBlockSize));
    if (m_offset == 0) {
        m_structLen = parseAreaRecord(block).structLen;
        m_step = std::max<std::size_t>(m_structLen, kLeastUsefulRecord);
    }
    const std::size_t own =
        m_structLen == 0 ? kAreaBlockSize : std::min<std::size_t>(m_structLen, kAreaBlockSize);
    record = parseAreaRecord(block.first(qsizetype(own)));
    if (m_structLen == 0)
        m_done = true; // no length to step by: the first record is the only one
    else
        m_offset += m_step;
    return true;
}

namespace {

struct AreaListTexts {
    QString openError;
    QString title;
};

void loadAreaNames(Operator* ui, const QString& path, std::vector<QByteArray>& names,
                   bool messageSection, const AreaListTexts& texts) {
    names.clear();
    try {
        AreaFileReader reader;
        if (!reader.open(nativePath(path))) {
            // A halted runner stops without a word; anything else is the open error.
            if (ui && !haltSignalPending()) {
                ui->showMessage(MessageIcon::Error, texts.title, texts.openError);
                ui->warn(path + QStringLiteral(": ") + reader.errorString());
            }
            return;
        }
        AreaRecord record;
        while (names.size() < 65535 && reader.next(record)) {
            const QByteArray& sectionPath = messageSection ? record.msgPath : record.filePath;
            if (!sectionPath.isEmpty())
                names.push_back(record.name);
        }
    } catch (const std::bad_alloc&) {
        names.clear();
        if (ui)
            ui->showMessage(MessageIcon::Error, texts.title,
                            QStringLiteral("An error occurred allocating memory."));
    }
}

} // namespace

void loadFileAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names) {
    loadAreaNames(ui, path, names, false,
                  {QStringLiteral("An error occurred opening file area data file."),
                   QStringLiteral("Zarn/PM - Oops, error loading file area data!")});
}

void loadMsgAreas(Operator* ui, const QString& path, std::vector<QByteArray>& names) {
    loadAreaNames(ui, path, names, true,
                  {QStringLiteral("An error occurred opening message area data file."),
                   QStringLiteral("Zarn/PM - Oops, error loading message area data!")});
}

} // namespace zarn
