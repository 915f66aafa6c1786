/*
 * Takes a picture of a directory tree and a list of file operations run on it, and builds the disk
 * contents a power cut could have left at each point of that list. scanTree reads the picture;
 * forEachCrashState replays the list through Walk, which keeps what flushes have made lasting
 * apart from what is still pending, and hands the visitor images that hold different parts of the
 * pending work. applyAll gives the image with nothing lost. Names map to file keys and bytes hang
 * on the keys, so a name and its contents can be lost independently.
 */
#include "DiskModel.h"

#include <QHash>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace zarn::crash {
namespace {

// Device and inode together identify a file: a rename keeps the key, and hard links share it.
FileKey keyOf(const struct stat& st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// A file that can't be opened gives the same empty bytes as an empty file, and a read error ends
// with the bytes read so far.
QByteArray readAll(const QByteArray& path) {
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

void scanInto(DiskImage& image, const QByteArray& dir) {
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0)
        return;
    const FileKey dirKey = keyOf(st);
    image.directories[dirKey] = dir;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    // The names are gathered and the stream closed before any recursion, so only one directory is
    // open at a time however deep the tree is.
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    for (const QByteArray& name : names) {
        const QByteArray path = dir + '/' + name;
        // lstat doesn't follow links, so a symbolic link below the root is neither a directory nor
        // a regular file here and is left out; a link to a parent can't cause endless recursion.
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            scanInto(image, path);
        } else if (S_ISREG(st.st_mode)) {
            image.names[{dirKey, name}] = keyOf(st);
            image.files[keyOf(st)] = readAll(path);
        }
    }
}

// Changes only the name map. The bytes of a file that is unlinked or renamed over stay under their
// key until the caller drops them.
void applyName(std::map<Entry, FileKey>& names, const DiskOp& op) {
    switch (op.kind) {
    case DiskOp::Kind::Create:
        names[op.entry] = op.file;
        break;
    case DiskOp::Kind::Rename:
        // A rename whose source isn't in the map changes nothing, not even an existing target.
        if (const auto it = names.find(op.from); it != names.end()) {
            // The key is copied out first because erasing the entry invalidates the iterator.
            const FileKey moved = it->second;
            names.erase(it);
            names[op.entry] = moved;
        }
        break;
    case DiskOp::Kind::Unlink:
        names.erase(op.entry);
        break;
    default:
        break;
    }
}

// Applies one write or truncate as a file system would. A gap reads as zeros: 4 bytes written at
// offset 10 of a 6-byte file give 14 bytes, with 6 to 9 zero. The fill is needed because resize
// leaves the added bytes uninitialised.
void applyData(QByteArray& bytes, const DiskOp& op) {
    if (op.kind == DiskOp::Kind::Truncate) {
        const qsizetype old = bytes.size();
        bytes.resize(qsizetype(op.offset));
        if (bytes.size() > old)
            std::fill(bytes.begin() + old, bytes.end(), '\0');
    } else if (op.kind == DiskOp::Kind::Write) {
        const qsizetype end = qsizetype(op.offset) + op.data.size();
        if (bytes.size() < end) {
            const qsizetype old = bytes.size();
            bytes.resize(end);
            std::fill(bytes.begin() + old, bytes.end(), '\0');
        }
        std::copy(op.data.begin(), op.data.end(), bytes.begin() + qsizetype(op.offset));
    }
}

bool isDataOp(const DiskOp& op) {
    return op.kind == DiskOp::Kind::Write || op.kind == DiskOp::Kind::Truncate;
}
bool isNameOp(const DiskOp& op) {
    return op.kind == DiskOp::Kind::Create || op.kind == DiskOp::Kind::Rename ||
           op.kind == DiskOp::Kind::Unlink;
}

// A file's bytes since its last flush: what the flush left and the writes after it.
struct FileWindow {
    QByteArray flushed;
    // Kept in ascending order, which the search for a cut relies on.
    std::vector<std::size_t> pending; // indexes of the writes and cuts since
};

// A change of names that no flush of its directory (of both, for a rename) has made lasting.
struct PendingName {
    std::size_t op;
    // The directories still to be flushed; the change becomes lasting when this is empty.
    std::set<FileKey> unflushed;
};

class Walk {
public:
    Walk(const DiskImage& before, const std::vector<DiskOp>& ops, const Sampling& sampling)
        : m_before(before), m_ops(ops), m_sampling(sampling), m_random(sampling.seed),
          m_durable(before.names) {
        // Everything in the starting image counts as already on disk.
        for (const auto& [key, bytes] : before.files)
            m_files[key].flushed = bytes;
    }

    // Visits the states at point 0, before any operation, and then after each one, so a point of i
    // means that the first i operations were issued.
    std::int64_t run(const std::function<void(const DiskImage&, std::size_t)>& visit) {
        m_visit = &visit;
        statesAt(0);
        for (std::size_t i = 0; i < m_ops.size(); ++i) {
            apply(i);
            statesAt(i + 1);
        }
        return m_given;
    }

private:
    // Must be called with i rising by one, since both pending lists are kept sorted simply by
    // appending.
    void apply(std::size_t i) {
        const DiskOp& op = m_ops[i];
        if (isDataOp(op)) {
            m_files[op.file].pending.push_back(i);
        } else if (op.kind == DiskOp::Kind::FileFlush) {
            // A file flush folds the pending changes into the flushed bytes in the order they were
            // made. It leaves the pending names alone: a flushed file can still lose its name.
            FileWindow& w = m_files[op.file];
            for (const std::size_t p : w.pending)
                applyData(w.flushed, m_ops[p]);
            w.pending.clear();
        } else if (isNameOp(op)) {
            // Gives the file a window even if nothing is ever written to it, because states look
            // files up with at(), which throws on an unknown key.
            if (op.kind == DiskOp::Kind::Create)
                m_files.try_emplace(op.file);
            PendingName pending{i, {op.entry.directory}};
            if (op.kind == DiskOp::Kind::Rename)
                pending.unflushed.insert(op.from.directory);
            m_pendingNames.push_back(std::move(pending));
        } else if (op.kind == DiskOp::Kind::DirFlush) {
            // For this operation op.file is the key of the directory. A rename from A to B waits
            // for both: a flush of B leaves A in its set, and the change stays pending, in its old
            // place among the others, until A is flushed too.
            std::vector<PendingName> still;
            for (PendingName& p : m_pendingNames) {
                p.unflushed.erase(op.file);
                if (p.unflushed.empty())
                    applyName(m_durable, m_ops[p.op]);
                else
                    still.push_back(std::move(p));
            }
            m_pendingNames = std::move(still);
        }
    }

    // Each file's bytes after each of its pending operations, the flushed bytes first.
    std::vector<QByteArray> versionsOf(const FileWindow& w) const {
        // With k pending operations this gives k + 1 versions, and version n is the file after the
        // first n of them.
        std::vector<QByteArray> v{w.flushed};
        for (const std::size_t p : w.pending) {
            v.push_back(v.back());
            applyData(v.back(), m_ops[p]);
        }
        return v;
    }

    // The sectors a pending operation may have changed.
    std::set<std::int64_t> touchedSectors(const FileWindow& w,
                                          const std::vector<QByteArray>& versions) const {
        std::set<std::int64_t> sectors;
        for (std::size_t j = 0; j < w.pending.size(); ++j) {
            const DiskOp& op = m_ops[w.pending[j]];
            std::int64_t from, to;
            if (op.kind == DiskOp::Kind::Write) {
                if (op.data.isEmpty())
                    continue;
                from = op.offset;
                to = op.offset + op.data.size();
            } else {
                // versions[j] is the file just before this operation, so the range runs between
                // the old and the new size whether the file is cut or grown.
                from = std::min<std::int64_t>(op.offset, versions[j].size());
                to = std::max<std::int64_t>(op.offset, versions[j].size());
            }
            // The range excludes `to`. If sectors were 512 bytes, 100 bytes written at 500 would
            // end at 600 and touch sectors 0 and 1.
            for (std::int64_t s = from / kSectorSize; s * kSectorSize < to; ++s)
                sectors.insert(s);
        }
        return sectors;
    }

    // The file's bytes, `size` of them, with each touched sector from the version `choice`
    // gives it.
    static QByteArray compose(const std::vector<QByteArray>& versions,
                              const std::set<std::int64_t>& touched, std::int64_t size,
                              const std::function<std::size_t(std::int64_t)>& choice) {
        const QByteArray& newest = versions.back();
        QByteArray out(qsizetype(size), '\0');
        for (std::int64_t at = 0; at < out.size(); at += kSectorSize) {
            const std::int64_t s = at / kSectorSize;
            const QByteArray& from = touched.count(s) ? versions[choice(s)] : newest;
            const std::int64_t end = std::min<std::int64_t>(at + kSectorSize, out.size());
            // The version chosen may end before or inside this sector; what it lacks stays zero
            // from the initial fill.
            const std::int64_t have = std::min<std::int64_t>(end, from.size());
            if (have > at)
                std::copy(from.begin() + at, from.begin() + have, out.begin() + at);
        }
        return out;
    }

    // The size of version `v`, or now and then, when that is larger than the size before it,
    // a sector boundary between the two: a file's longer size reaches the disk in steps.
    std::int64_t sizeOf(const std::vector<QByteArray>& versions, std::size_t v) {
        const std::int64_t size = versions[v].size();
        const std::int64_t before = v > 0 ? versions[v - 1].size() : size;
        // Sector boundaries strictly between the two sizes. With 512-byte sectors, growth from 100
        // to 1500 gives 1 to 2, so the size may stop at 512 or 1024; growth within one sector
        // gives first > last and no step.
        const std::int64_t first = before / kSectorSize + 1, last = (size - 1) / kSectorSize;
        if (size <= before || first > last || m_random() % 4 != 0)
            return size;
        return std::uniform_int_distribution<std::int64_t>(first, last)(m_random) * kSectorSize;
    }

    // The names with the pending changes before op `cut` kept (or the first `prefix` of them).
    std::map<Entry, FileKey> namesKeeping(std::size_t prefix) const {
        std::map<Entry, FileKey> names = m_durable;
        for (std::size_t i = 0; i < prefix && i < m_pendingNames.size(); ++i)
            applyName(names, m_ops[m_pendingNames[i].op]);
        return names;
    }
    // Turns a cut, counted in operations, into a count of pending name changes: with changes
    // pending from operations 2, 5 and 9, a cut of 6 gives 2.
    std::size_t prefixBefore(std::size_t cut) const {
        std::size_t n = 0;
        while (n < m_pendingNames.size() && m_pendingNames[n].op < cut)
            ++n;
        return n;
    }

    // A state with the names of `prefix` and every file's bytes from `bytesOf`.
    void give(std::size_t prefix, const std::function<QByteArray(const FileKey&)>& bytesOf,
              std::size_t point) {
        DiskImage image;
        image.names = namesKeeping(prefix);
        image.directories = m_before.directories;
        std::size_t h1 = 0, h2 = 0x9E3779B9;
        for (const auto& [entry, key] : image.names) {
            // Only files that a kept name reaches enter the image, and one with two names has its
            // bytes built once.
            const auto [it, fresh] = image.files.try_emplace(key);
            if (fresh)
                it->second = bytesOf(key);
            const QByteArray& bytes = it->second;
            h1 = qHashMulti(h1, entry.directory.inode, entry.name, key.inode, bytes);
            h2 = qHashMulti(h2 ^ 0x5bd1e995, entry.name, bytes, key.inode);
        }
        // Two differently mixed hashes stand for the whole image, so that an image already given
        // is neither visited nor counted again. The map's fixed order makes equal images hash
        // alike.
        if (!m_seen.insert({h1, h2}).second)
            return;
        ++m_given;
        (*m_visit)(image, point);
    }

    struct PairHash {
        std::size_t operator()(const std::pair<std::size_t, std::size_t>& p) const {
            return p.first ^ (p.second * 31);
        }
    };

    // Gives the states for a cut at this point: clean cuts first, then names and bytes at opposite
    // extremes, then random tears. Random draws come from one seeded generator, so adding or
    // moving a draw changes the states after it.
    void statesAt(std::size_t point) {
        // Without onceOnly an image is a duplicate only within its own point, so the same contents
        // are given again at a later one.
        if (!m_sampling.onceOnly)
            m_seen.clear();
        // The versions of every file that has writes since its flush, built once per point.
        std::map<FileKey, std::vector<QByteArray>> versions;
        std::map<FileKey, std::set<std::int64_t>> touched;
        // A moment counts operations: 0 keeps none of the pending work, `point` keeps it all, and
        // p + 1 falls just after operation p.
        std::vector<std::size_t> moments{0, point};
        for (const auto& [key, w] : m_files) {
            if (w.pending.empty())
                continue;
            versions[key] = versionsOf(w);
            touched[key] = touchedSectors(w, versions[key]);
            for (const std::size_t p : w.pending)
                moments.push_back(p + 1);
        }
        for (const PendingName& p : m_pendingNames)
            moments.push_back(p.op + 1);
        // Sorting comes first because unique drops only neighbouring duplicates, and the even
        // spacing below needs the order.
        std::sort(moments.begin(), moments.end());
        moments.erase(std::unique(moments.begin(), moments.end()), moments.end());

        // A file's bytes had the writes before `cut` reached the disk in order.
        const auto atMoment = [&](std::size_t cut) {
            return [&, cut](const FileKey& key) -> QByteArray {
                const FileWindow& w = m_files.at(key);
                // Files without pending writes have no entry in `versions`, so the lookup below
                // would throw for them.
                if (w.pending.empty())
                    return w.flushed;
                std::size_t n = 0;
                while (n < w.pending.size() && w.pending[n] < cut)
                    ++n;
                return versions.at(key)[n];
            };
        };
        // Clean cuts: the first, the last and some moments between, names and bytes alike.
        const std::size_t cuts = std::size_t(std::max(2, m_sampling.cutsPerPoint));
        std::vector<std::size_t> chosen;
        if (moments.size() <= cuts) {
            chosen = moments;
        } else {
            // Spaced evenly with both ends included: 10 moments and 4 cuts take indexes 0, 3, 6
            // and 9.
            for (std::size_t i = 0; i < cuts; ++i)
                chosen.push_back(moments[i * (moments.size() - 1) / (cuts - 1)]);
        }
        for (const std::size_t cut : chosen)
            give(prefixBefore(cut), atMoment(cut), point);
        // The names and the bytes far apart: every rename lasting but no write, and the reverse.
        give(m_pendingNames.size(), atMoment(0), point);
        give(0, atMoment(point), point);

        // Torn: every touched sector of every file from a moment of its own.
        if (versions.empty() && m_pendingNames.empty())
            return;
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int n = 0; n < m_sampling.tornPerPoint; ++n) {
            // Mostly every name change and the newest sizes kept, so that most tears are of
            // files that are there; each state keeps its own share of the sectors.
            const std::size_t prefix =
                unit(m_random) < 0.5 ? m_pendingNames.size()
                                     : std::uniform_int_distribution<std::size_t>(
                                           0, m_pendingNames.size())(m_random);
            const double keepShare = unit(m_random);
            std::map<FileKey, QByteArray> torn;
            for (const auto& [key, v] : versions) {
                const std::size_t newest = v.size() - 1;
                // Files in `versions` have at least one pending operation, so newest is 1 or more
                // and this range is valid.
                std::uniform_int_distribution<std::size_t> older(0, newest - 1);
                const auto pick = [&](double newestShare) {
                    return unit(m_random) < newestShare ? newest : older(m_random);
                };
                std::map<std::int64_t, std::size_t> choice;
                for (const std::int64_t s : touched[key])
                    choice[s] = pick(keepShare);
                // The size is picked apart from the sectors, so a file can have its new length
                // with old contents, or the reverse.
                torn[key] = compose(v, touched[key], sizeOf(v, pick(0.75)),
                                    [&](std::int64_t s) { return choice[s]; });
            }
            give(
                prefix,
                [&](const FileKey& key) {
                    const auto it = torn.find(key);
                    return it != torn.end() ? it->second : m_files.at(key).flushed;
                },
                point);
        }
    }

    // Held by reference, as are the operations: both must outlive the walk.
    const DiskImage& m_before;
    const std::vector<DiskOp>& m_ops;
    Sampling m_sampling;
    std::mt19937_64 m_random;
    // The names certain to be on disk, the base that kept pending changes are applied to.
    std::map<Entry, FileKey> m_durable;
    // Entries stay even after an unlink, since a state that loses the unlink still needs the
    // bytes.
    std::map<FileKey, FileWindow> m_files;
    std::vector<PendingName> m_pendingNames;
    std::unordered_set<std::pair<std::size_t, std::size_t>, PairHash> m_seen;
    // Borrowed from the caller of run and used only during that call.
    const std::function<void(const DiskImage&, std::size_t)>* m_visit = nullptr;
    std::int64_t m_given = 0;
};

} // namespace

// An entry whose directory is not in the image gets "?" in place of the directory's path.
QByteArray DiskImage::pathOf(const Entry& e) const {
    const auto it = directories.find(e.directory);
    return (it == directories.end() ? QByteArray("?") : it->second) + '/' + e.name;
}

// Returns null if no name has this path or its key has no bytes. The pointer refers into this
// image, so it lasts only while that file's entry does.
const QByteArray* DiskImage::fileAt(const QByteArray& path) const {
    for (const auto& [entry, key] : names)
        if (pathOf(entry) == path) {
            const auto it = files.find(key);
            return it == files.end() ? nullptr : &it->second;
        }
    return nullptr;
}

// Paths in the image start with `root` as given, so lookups must use the same spelling. A root
// that can't be read by stat gives an empty image.
DiskImage scanTree(const QByteArray& root) {
    DiskImage image;
    scanInto(image, root);
    return image;
}

// Returns the number of images handed to `visit`, duplicates left out.
std::int64_t forEachCrashState(const DiskImage& before, const std::vector<DiskOp>& ops,
                               const Sampling& sampling,
                               const std::function<void(const DiskImage&, std::size_t)>& visit) {
    return Walk(before, ops, sampling).run(visit);
}

// Flushes make no difference here, as every change is taken to have reached the disk.
DiskImage applyAll(const DiskImage& image, const std::vector<DiskOp>& ops) {
    DiskImage out = image;
    for (const DiskOp& op : ops) {
        if (isDataOp(op))
            applyData(out.files[op.file], op);
        else if (isNameOp(op))
            applyName(out.names, op);
        // A created file starts empty even if its key already had bytes in the image.
        if (op.kind == DiskOp::Kind::Create)
            out.files[op.file].clear();
    }
    // Keeps only the files some name still reaches, which drops those unlinked or replaced by a
    // rename.
    std::map<FileKey, QByteArray> named;
    for (const auto& [entry, key] : out.names)
        named[key] = out.files[key];
    out.files = std::move(named);
    return out;
}

} // namespace zarn::crash
