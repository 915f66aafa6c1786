#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace zarn::test {

// What a program run by a test did.
struct RunResult {
    int status = -1; // the exit status; -1 when it did not start or did not end normally
    QByteArray out;
    QByteArray err;
};

// Runs `program` in `directory` with `input` on its standard input (then closed), in `env` or
// this process's environment, and waits for it up to 30 seconds.
RunResult runProgram(const QString& program, const QStringList& args, const QString& directory,
                     const QByteArray& input = {},
                     const std::optional<QProcessEnvironment>& env = std::nullopt);

} // namespace zarn::test
