#include "rexx/EditorMacroRun.h"

#include "edit/EditorState.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroStreams.h"
#include "rexx/OutputPipeReader.h"
#include "rexx/PendingOutput.h"
#include "userfile/Operator.h"
#include "userfile/UniqueFd.h"

#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace zarn {
namespace {

// Standard error goes to `fd` for the lifetime of the object; -1 leaves it alone.
class ErrorOutputTo {
public:
    explicit ErrorOutputTo(int fd) {
        if (fd < 0)
            return;
        std::fflush(stderr);
        m_saved.reset(::dup(2));
        if (m_saved.isOpen())
            ::dup2(fd, 2);
    }
    ~ErrorOutputTo() {
        if (!m_saved.isOpen())
            return;
        std::fflush(stderr);
        ::dup2(m_saved.get(), 2);
    }
    ErrorOutputTo(const ErrorOutputTo&) = delete;
    ErrorOutputTo& operator=(const ErrorOutputTo&) = delete;

private:
    UniqueFd m_saved;
};

// The macro with its standard handles on the output window's pipes.
MacroOutcome runWithOutputWindow(EditorState& state, MacroRun& run, MacroOutputView& view,
                                 const QString& path, const MacroErrorFile& errorFile) {
    const MacroStreams streams;
    if (!streams.isOpen()) {
        // No pipes, no window: the macro runs, and its functions find no editor.
        OutputWindowContext context(state, {});
        return runMacro(run, context, path);
    }
    PendingOutput pending;
    OutputPipeReader reader(streams.outputFd(), [&](QByteArrayView b) { pending.append(b); });
    OutputWindowContext context(state, [&] {
        // What the macro wrote before the call goes with the rest.
        std::fflush(stdout);
        reader.drain();
        return view.clearOutput();
    });
    const bool shown = view.openOutput(pending, streams.inputFd());
    context.setWindowOpen(shown);
    // Handle 0 is the window's pipe: F3, or the editor closing, also ends a PULL that waits.
    run.setInputEndsOnHalt(true);
    MacroOutcome outcome = runMacro(run, context, path);
    run.setInputEndsOnHalt(false);
    context.setWindowOpen(false);
    std::fflush(stdout);
    reader.stop();
    if (shown) {
        // After an error the window keeps what the interpreter wrote into REXX.ERR too.
        QString outcomeText = macroOutcomeLine(outcome);
        if (outcome.failed()) {
            std::fflush(stderr);
            if (const QString why = errorFile.text().trimmed(); !why.isEmpty())
                outcomeText += QStringLiteral("\n\n") + why;
        }
        view.closeOutput(outcomeText);
    }
    return outcome;
}

} // namespace

QString macroOutcomeLine(const MacroOutcome& outcome) {
    if (outcome.normal())
        return QStringLiteral("REXX Macro ended.");
    if (outcome.halted())
        return QStringLiteral("REXX Macro halted.");
    return QStringLiteral("REXX Error! RexxStart return code = %1. The file REXX.ERR contains the "
                          "error cause.")
        .arg(outcome.code < 0 ? -outcome.code : outcome.code);
}

std::optional<MacroOutcome> runEditorMacro(EditorState& state, MacroRun& run, MacroOutputView& view,
                                           const QString& path) {
    const QString title = QString::fromLatin1(kMacroOutcomeTitle);
    if (!QFileInfo(path).isFile()) {
        if (state.ui)
            state.ui->showMessage(MessageIcon::Information, title,
                                  QString::fromLatin1(kMacroMissingText));
        return std::nullopt;
    }
    MacroErrorFile errorFile(state.programFile(QLatin1String(kMacroErrorFileName)));
    errorFile.open(); // without it the run goes on with standard error as it is
    MacroOutcome outcome;
    {
        const ErrorOutputTo redirect(errorFile.descriptor());
        outcome = runWithOutputWindow(state, run, view, path, errorFile);
    }
    if (const std::optional<QString> message = macroOutcomeMessage(outcome); message && state.ui)
        state.ui->showMessage(MessageIcon::Information, title, *message);
    errorFile.finish(outcome);
    return outcome;
}

} // namespace zarn
