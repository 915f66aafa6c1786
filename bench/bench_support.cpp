#include "bench_support.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarn::bench {

int runQuietly(const char* program, const std::vector<QByteArray>& args,
               const QString& workDirectory) {
    const QByteArray dir = QFile::encodeName(workDirectory);
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (!dir.isEmpty() && ::chdir(dir.constData()) != 0)
            ::_exit(126);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void plainReadLoop(benchmark::State& st, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : st) {
        const int fd = ::open(name.constData(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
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
        if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0)
            continue;
        std::string name = r.run_name.function_name;
        if (!r.run_name.args.empty())
            name += "/" + r.run_name.args;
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

} // namespace zarn::bench
