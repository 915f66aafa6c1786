#include "areas/AreaFile.h"

#include "userfile/FileIo.h"
#include "userfile/Operator.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

AreaFileReader::~AreaFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AreaFileReader::open(const QByteArray& path) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // A directory opens for reading here but holds no records: it is not an area file.
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_offset = 0;
    m_structLen = 0;
    m_done = m_fd < 0;
    m_block.resize(qsizetype(kAreaBlockSize));
    return m_fd >= 0;
}

bool AreaFileReader::next(AreaRecord& record) {
    if (m_done)
        return false;
    std::size_t got = 0;
    while (got < kAreaBlockSize) {
        const ssize_t r =
            ::pread(m_fd, m_block.data() + got, kAreaBlockSize - got, off_t(m_offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += std::size_t(r);
    }
    if (got < kAreaBlockSize) {
        m_done = true;
        return false;
    }
    if (m_offset == 0)
        m_structLen = parseAreaRecord(m_block).structLen;
    const std::size_t own =
        m_structLen == 0 ? kAreaBlockSize : std::min<std::size_t>(m_structLen, kAreaBlockSize);
    record = parseAreaRecord(QByteArrayView(m_block).first(qsizetype(own)));
    if (m_structLen == 0)
        m_done = true; // no length to step by: the first record is the only one
    else
        m_offset += m_structLen;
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
    AreaFileReader reader;
    if (!reader.open(nativePath(path))) {
        if (ui)
            ui->showMessage(MessageIcon::Error, texts.title, texts.openError);
        return;
    }
    try {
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
