#include "rexx/EditorMacroRun.h"

#include "edit/EditorState.h"
#include "userfile/Operator.h"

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
        m_saved = ::dup(2);
        if (m_saved >= 0)
            ::dup2(fd, 2);
    }
    ~ErrorOutputTo() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    ErrorOutputTo(const ErrorOutputTo&) = delete;
    ErrorOutputTo& operator=(const ErrorOutputTo&) = delete;

private:
    int m_saved = -1;
};

} // namespace

std::optional<MacroOutcome> runEditorMacro(EditorState& state, MacroRun& run, MacroContext& context,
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
        outcome = runMacro(run, context, path);
    }
    if (const std::optional<QString> message = macroOutcomeMessage(outcome); message && state.ui)
        state.ui->showMessage(MessageIcon::Information, title, *message);
    errorFile.finish(outcome);
    return outcome;
}

} // namespace zarn
