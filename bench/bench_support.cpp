/*
 * Gives the benchmark programs their reference costs and their way of reporting ratios. Files are
 * read either inside a timed loop or by a child process that is forked, executed and waited for,
 * so that a load can be set against the bare read. Timings are then compared in two ways: a
 * console reporter collects the least time per name while the benchmarks run and is asked for
 * ratios afterwards, and a list of work and floor times, added in pairs, is reduced to medians.
 * Times are held in seconds throughout and scaled only for printing.
 */
#include "bench_support.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarn::bench {

QString writeFileIn(const QString& dir, const char* name, const QByteArray& text) {
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

int runQuietly(const char* program, const std::vector<QByteArray>& args,
               const QString& workDirectory) {
    const QByteArray dir = QFile::encodeName(workDirectory);
    // The pointers borrow from `args`, and everything that allocates is done before the fork, so
    // the child needs only system calls up to the exec.
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The directory changes before the exec, so a relative `program` is looked up from
        // `workDirectory`. Failures leave through _exit, which does not flush stdio buffers copied
        // from the parent: 126 for the directory, 127 for the exec.
        if (!dir.isEmpty() && ::chdir(dir.constData()) != 0)
            ::_exit(126);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork must be caught first, since waitpid with -1 would wait for any child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void plainReadLoop(benchmark::State& st, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : st) {
        const int fd = ::open(name.constData(), O_RDONLY);
        // Seeking to the end yields the size but leaves the offset there; without the seek back
        // the read would return no bytes.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        // Left uninitialized so that the loop does not also time filling the buffer with zeros.
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        benchmark::DoNotOptimize(::read(fd, bytes.data(), size_t(size)));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void freshPlainReadLoop(benchmark::State& st, const QString& path) {
    const std::vector<QByteArray> args{"plain_read_process", QFile::encodeName(path)};
    for (auto _ : st)
        if (runQuietly(PLAIN_READ_PATH, args) != 0)
            st.SkipWithError("plain read failed");
}

void FastestRunReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        // Aggregates such as the mean over repetitions are passed over, as they are not runs of
        // their own.
        if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0)
            continue;
        // Built from function and arguments only, so suffixes such as "/real_time" stay out of the
        // key and callers can look up the plain name.
        std::string name = r.run_name.function_name;
        if (!r.run_name.args.empty())
            name += "/" + r.run_name.args;
        // The accumulated time covers all iterations: 2 s over 4 iterations gives 0.5 s.
        const double t = r.real_accumulated_time / double(r.iterations);
        const auto it = seconds.find(name);
        seconds[name] = it == seconds.end() ? t : std::min(it->second, t);
    }
}

double FastestRunReporter::ratio(const std::string& slow, const std::string& fast) const {
    const auto s = seconds.find(slow), f = seconds.find(fast);
    return s == seconds.end() || f == seconds.end() || f->second <= 0 ? 0 : s->second / f->second;
}

void FastestRunReporter::printRatio(const std::string& what, const std::string& slow,
                                    const std::string& fast, const std::string& goal) const {
    const auto s = seconds.find(slow), f = seconds.find(fast);
    if (s == seconds.end() || f == seconds.end() || f->second <= 0)
        return;
    std::printf("%s: %s %.4f s / %s %.4f s = %.1fx (%s)\n", what.c_str(), slow.c_str(), s->second,
                fast.c_str(), f->second, s->second / f->second, goal.c_str());
}

namespace {

// Takes a copy, because sorting the caller's vector would break the pairing by index. An even
// count averages the middle two: 3, 1, 2, 10 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

void PairedTimes::add(double workSeconds, double floorSeconds) {
    m_work.push_back(workSeconds);
    m_floor.push_back(floorSeconds);
}

double PairedTimes::medianRatio() const {
    // Work 6, 8, 30 over floors 2, 4, 3 gives ratios 3, 2, 10 and so a median of 3.
    std::vector<double> ratios;
    for (std::size_t k = 0; k < m_work.size(); ++k)
        if (m_floor[k] > 0)
            ratios.push_back(m_work[k] / m_floor[k]);
    return median(ratios);
}

double PairedTimes::medianWork() const {
    return median(m_work);
}

double PairedTimes::medianFloor() const {
    return median(m_floor);
}

double PairedTimes::longestWork() const {
    return m_work.empty() ? 0 : *std::max_element(m_work.begin(), m_work.end());
}

double PairedTimes::workPercentile(double share) const {
    if (m_work.empty())
        return 0;
    std::vector<double> sorted = m_work;
    std::sort(sorted.begin(), sorted.end());
    // With ten times, a share of 0.5 picks index 5, the sixth smallest; a share of 1 gives index
    // 10, which is held to 9.
    return sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())))];
}

void PairedTimes::printRatio(const std::string& what, double goal) const {
    if (empty())
        return;
    const double ratio = medianRatio();
    // The verdict uses the unrounded ratio, so 2.004 against a goal of 2 prints as 2.00x yet is
    // not met.
    std::printf("%s: median of %zu paired ratios %.2fx (work %.3f ms, floor %.3f ms; goal at most "
                "%.1fx: %s)\n",
                what.c_str(), m_work.size(), ratio, medianWork() * 1e3, medianFloor() * 1e3, goal,
                ratio <= goal ? "met" : "NOT met");
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace zarn::bench
