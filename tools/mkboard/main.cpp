// zarnpm-mkboard: writes a sample board for trying out Zarn/PM Professional.
#include "SampleBoard.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char kUsage[] =
    "Usage: zarnpm-mkboard DIR [--users N] [--areas M] [--seed S]\n"
    "\n"
    "Writes a sample Maximus board to DIR: USER.BBS with N users (default 200, at most 65535),\n"
    "AREA.DAT with M areas (default 12) and their lastread files, ZARNPM.TPL, ZARNPM.RXD with\n"
    "sample macros, and ZARNPM.INI pointing into DIR. The same seed gives the same bytes.\n";

bool readNumber(const QStringList& args, int& i, long long min, long long max, long long& out) {
    if (i + 1 >= args.size())
        return false;
    bool ok = false;
    out = args[++i].toLongLong(&ok);
    return ok && out >= min && out <= max;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    zarn::SampleBoardOptions options;
    QString dir;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        long long v = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--users") {
            if (!readNumber(args, i, 0, 65535, v)) {
                std::fputs("zarnpm-mkboard: --users takes a number from 0 to 65535\n", stderr);
                return 2;
            }
            options.users = int(v);
        } else if (a == "--areas") {
            if (!readNumber(args, i, 0, 10000, v)) {
                std::fputs("zarnpm-mkboard: --areas takes a number from 0 to 10000\n", stderr);
                return 2;
            }
            options.areas = int(v);
        } else if (a == "--seed") {
            if (!readNumber(args, i, 0, 0xFFFFFFFFll, v)) {
                std::fputs("zarnpm-mkboard: --seed takes a number from 0 to 4294967295\n", stderr);
                return 2;
            }
            options.seed = std::uint32_t(v);
        } else if (dir.isEmpty() && !a.startsWith("--")) {
            dir = a;
        } else {
            std::fprintf(stderr, "zarnpm-mkboard: unexpected argument %s\n%s", qPrintable(a),
                         kUsage);
            return 2;
        }
    }
    if (dir.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QString error;
    if (!zarn::writeSampleBoard(dir, options, &error)) {
        std::fprintf(stderr, "zarnpm-mkboard: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Sample board with %d users and %d areas written to %s\n", options.users,
                options.areas, qPrintable(dir));
    return 0;
}
