#pragma once

#include <QByteArray>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace zarn::crash {

// A file or directory on disk: its device and inode.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileKey&, const FileKey&) = default;
};

// A name in a directory.
struct Entry {
    FileKey directory;
    QByteArray name;
    friend bool operator<(const Entry& a, const Entry& b) {
        return a.directory != b.directory ? a.directory < b.directory : a.name < b.name;
    }
    friend bool operator==(const Entry&, const Entry&) = default;
};

// One change made to the disk, as the program asked for it.
struct DiskOp {
    enum class Kind { Write, Truncate, FileFlush, Create, Rename, Unlink, DirFlush };
    Kind kind = Kind::Write;
    FileKey file;            // the file written, cut, flushed, created, renamed; the directory flushed
    std::int64_t offset = 0; // Write: where; Truncate: the new size
    QByteArray data;         // Write
    Entry entry;             // Create, Unlink: the name; Rename: the new name
    Entry from;              // Rename: the old name
};

// What a disk holds: every name of every directory, every file's bytes, and where each
// directory is.
struct DiskImage {
    std::map<Entry, FileKey> names;
    std::map<FileKey, QByteArray> files;
    std::map<FileKey, QByteArray> directories;
    QByteArray pathOf(const Entry& e) const;
    // The bytes of the file at `path`, or nullptr when there is no such name.
    const QByteArray* fileAt(const QByteArray& path) const;
};

// The regular files and directories under `root` as they are now.
DiskImage scanTree(const QByteArray& root);

inline constexpr std::int64_t kSectorSize = 512;

// How many crash states to make at each point of a trace.
struct Sampling {
    int tornPerPoint = 4;  // states with every unflushed sector kept or dropped at random
    int cutsPerPoint = 6;  // clean power cuts at earlier moments since the last flushes
    std::uint64_t seed = 1;
    bool onceOnly = true;  // a state met at an earlier point is not given again
};

// Every state a power cut could leave after each prefix of `ops` applied to `before`: the
// writes since each file's last flush dropped, kept, or kept for some 512-byte sectors and not
// others, each sector holding what it held at some moment since that flush; the file's size
// that of some such moment; and the changes to the names since their directory's last flush
// undone from some point on. `visit` gets each state with the number of operations done before
// the power went; a state met before at the same point (at any point, with
// Sampling::onceOnly) is not given again. Returns how many states were given.
std::int64_t forEachCrashState(const DiskImage& before, const std::vector<DiskOp>& ops,
                               const Sampling& sampling,
                               const std::function<void(const DiskImage&, std::size_t)>& visit);

// `image` with every operation applied and kept, as the disk holds it when all went well.
DiskImage applyAll(const DiskImage& image, const std::vector<DiskOp>& ops);

} // namespace zarn::crash
