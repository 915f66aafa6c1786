/*
 * Runs a child program to its end, blocking the caller, and hands back its exit code and both
 * output streams.
 */
#include "ProgramRun.h"

#include <QProcess>

namespace zarn::test {

RunResult runProgram(const QString& program, const QStringList& args, const QString& directory,
                     const QByteArray& input, const std::optional<QProcessEnvironment>& env) {
    QProcess p;
    p.setWorkingDirectory(directory);
    if (env)
        p.setProcessEnvironment(*env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Gives the child end of file, without which a program reading all its input would wait until
    // the timeout.
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(30000);
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace zarn::test
