#pragma once

#include "AreaFileBuilder.h"
#include "UserFileFixture.h"
#include "userfile/FileIo.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace zarn::test {

// Holds a lock on a file through an open file description of its own, as another process
// that has the file open would.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (m_fd < 0 || fcntl(m_fd, F_OFD_SETLK, &lock) != 0)
            ADD_FAILURE() << "could not lock " << path.toStdString();
    }
    ~ForeignLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    int m_fd = -1;
};

// A board in a temporary directory: the user file, the area data file, the Maximus directory.
class StoreFixture : public TempUserFileTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state.settings.msgAreas = dir.filePath("AREA.DAT");
        state.settings.fileAreas = dir.filePath("AREA.DAT");
        state.settings.maxDir = dir.filePath("max");
        QDir(dir.path()).mkpath("max");
        setLockWait(std::chrono::milliseconds(100)); // a held lock fails the test quickly
    }
    void TearDown() override {
        setFileFaults(std::nullopt);
        setLockWait(kDefaultLockWait);
    }

    void load(UserFileBuilder& users) { load(users.bytes()); }
    void load(const QByteArray& bytes) {
        ASSERT_NO_FATAL_FAILURE(TempUserFileTest::load(bytes));
        ui.clear();
    }
    QByteArray userFile() const { return readFile(state.settings.userBbs); }

    void writeAreas(const std::vector<AreaRecord>& areas, std::uint16_t structLen = 1200) {
        ASSERT_TRUE(writeFile(state.settings.msgAreas, buildAreaFile(areas, structLen)));
    }
    // A directory area whose LASTREAD.BBS (named `fileName`) holds `bytes`.
    AreaRecord directoryArea(const QString& sub, const QByteArray& bytes,
                             const QString& fileName = "LASTREAD.BBS") {
        QDir(dir.path()).mkpath(sub);
        EXPECT_TRUE(writeFile(path(sub + "/" + fileName), bytes));
        return {0, sub.toLatin1(), 0, QFile::encodeName(path(sub)), {}};
    }
    // A base-file area whose lastread file is `base` + `suffix`.
    AreaRecord baseFileArea(const QString& base, const QByteArray& bytes,
                            const QString& suffix = ".sql") {
        EXPECT_TRUE(writeFile(path(base + suffix), bytes));
        return {0, base.toLatin1(), area::baseFileType, QFile::encodeName(path(base)), {}};
    }
    // Every file of the board directory with its bytes, to compare before and after.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files[p] = readFile(p);
        }
        return files;
    }
};

inline QByteArray counting(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(0x80 | (i & 0x7F));
    return b;
}

} // namespace zarn::test
