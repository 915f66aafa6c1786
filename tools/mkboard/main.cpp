// zarnpm-mkboard: writes a sample board for trying out Zarn/PM Professional.
#include "SampleBoard.h"

#include "config/LocaleText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// The text goes to standard output unconverted, unlike error messages, which pass through
// toLocaleText(); it is plain ASCII and has to stay so.
const char kUsage[] =
    "Usage: zarnpm-mkboard DIR [--users N] [--areas M] [--seed S] [--replace]\n"
    "       zarnpm-mkboard -h | --help | --version\n"
    "\n"
    "Writes a sample Maximus board to DIR: USER.BBS with N users (default 200, at most 65535),\n"
    "AREA.DAT with M areas (default 12) and their lastread files, ZARNPM.TPL, ZARNPM.RXD with\n"
    "sample macros, and ZARNPM.INI pointing into DIR. The same seed gives the same bytes.\n"
    "A DIR that already holds USER.BBS or AREA.DAT is left alone unless --replace is given.\n"
    "The profile names the board's files by their full paths: a copy of the board still\n"
    "edits the original until its profile is changed.\n"
    "\n"
    "  --users N    the number of users, 0 to 65535\n"
    "  --areas M    the number of areas, 0 to 10000\n"
    "  --seed S     the seed of the made-up data, 0 to 4294967295 (default 1)\n"
    "  --replace    write over a board that is already in DIR\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "A value follows its option as the next word or after \"=\" (--users=50).\n"
    "Exit status: 0 written, 1 the board could not be written, 2 the command line is wrong.\n";

// kCannotWrite also covers standard output that fails at the final flush, even when the board
// itself is already written.
enum Status { kWritten = 0, kCannotWrite = 1, kUsageError = 2 };

// The option's number when it is one from `min` to `max`.
std::optional<long long> number(const QCommandLineParser& parser, const QCommandLineOption& option,
                                long long min, long long max) {
    bool ok = false;
    // toLongLong() clears ok for empty text, for trailing letters as in 5x and for numbers beyond
    // 64 bits, so one test refuses these together with -1 or, for the users, 65536.
    const long long value = parser.value(option).toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// Hands the status back instead of exiting, so main() can return the call itself.
int usageError(const QString& problem) {
    std::fprintf(stderr, "zarnpm-mkboard: %s\nTry 'zarnpm-mkboard --help'.\n",
                 zarn::toLocaleText(problem).constData());
    return kUsageError;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption users(QStringLiteral("users"), {}, QStringLiteral("N"));
    const QCommandLineOption areas(QStringLiteral("areas"), {}, QStringLiteral("M"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("S"));
    const QCommandLineOption replace(QStringLiteral("replace"));
    parser.addOptions({help, version, users, areas, seed, replace});
    // parse() only records an error, while process() would print it and exit with a status of its
    // own; returning here keeps the status at 2.
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    // Help and version are answered before the numbers and DIR are looked at, so neither needs a
    // directory.
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        // Standard output may be buffered, so a full disk can show only at the flush.
        return std::fflush(stdout) == 0 ? kWritten : kCannotWrite;
    }
    if (parser.isSet(version)) {
        std::printf("zarnpm-mkboard (Zarn/PM Professional) %s\n", ZARN_VERSION);
        return std::fflush(stdout) == 0 ? kWritten : kCannotWrite;
    }
    zarn::SampleBoardOptions options;
    options.replace = parser.isSet(replace);
    // The rows stand in the order of values[] below, which is read by the same index. The limits
    // are long long because 4294967295 does not fit a 32-bit int.
    const struct {
        const QCommandLineOption& option;
        long long max;
        const char* problem;
    } numbers[] = {
        {users, 65535, "--users takes a number from 0 to 65535"},
        {areas, 10000, "--areas takes a number from 0 to 10000"},
        {seed, 0xFFFFFFFFll, "--seed takes a number from 0 to 4294967295"},
    };
    // Filled with the defaults first, so an option that is not given keeps its value: --users=50
    // alone gives 50, 12 and 1.
    long long values[3] = {options.users, options.areas, options.seed};
    for (int i = 0; i < 3; ++i) {
        if (!parser.isSet(numbers[i].option))
            continue;
        const std::optional<long long> v = number(parser, numbers[i].option, 0, numbers[i].max);
        if (!v) {
            std::fprintf(stderr, "zarnpm-mkboard: %s\n", numbers[i].problem);
            return kUsageError;
        }
        values[i] = *v;
    }
    // The range checks above make these casts lossless: 65535 fits int and 4294967295 fits the
    // unsigned 32-bit seed.
    options.users = int(values[0]);
    options.areas = int(values[1]);
    options.seed = std::uint32_t(values[2]);

    const QStringList positional = parser.positionalArguments();
    // Exactly one directory is accepted. With the words a and b the message names b, the first one
    // too many.
    if (positional.isEmpty())
        return usageError(QStringLiteral("no directory named"));
    if (positional.size() > 1)
        return usageError(QStringLiteral("unexpected argument %1").arg(positional[1]));
    const QString dir = positional.front();
    QString error;
    if (!zarn::writeSampleBoard(dir, options, &error)) {
        std::fprintf(stderr, "zarnpm-mkboard: %s\n", zarn::toLocaleText(error).constData());
        return kCannotWrite;
    }
    std::printf("Sample board with %d users and %d areas written to %s\n", options.users,
                options.areas, zarn::toLocaleText(dir).constData());
    return std::fflush(stdout) == 0 ? kWritten : kCannotWrite;
}
