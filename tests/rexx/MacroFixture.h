#pragma once

#include "UserFileFixture.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroRunner.h"

#include <gtest/gtest.h>

namespace zarn::test {

// Loads a user file into an editor state and runs small macros against it with real Regina.
class MacroFixture : public TempUserFile {
public:
    MacroFixture() { state.settings.maxDir = dir.path(); }

    void load(const UserFileBuilder& users) {
        ASSERT_NO_FATAL_FAILURE(TempUserFile::load(users));
        ASSERT_TRUE(ui.shown.empty());
    }

    // Runs `source` as a macro file, with the state reachable for the whole run.
    MacroOutcome run(const QByteArray& source) {
        WholeRunContext context(state);
        return run(source, context);
    }
    MacroOutcome run(const QByteArray& source, MacroContext& context) {
        const QString path = dir.filePath(QStringLiteral("case.rexx"));
        writeFile(path, source);
        MacroRun handle;
        return runMacro(handle, context, path);
    }
    // The value the macro returns; "<code N>" when it did not end normally.
    QByteArray value(const QByteArray& source) {
        const MacroOutcome outcome = run(source);
        if (!outcome.normal())
            return "<code " + QByteArray::number(qint64(outcome.code)) + ">";
        return outcome.result.value_or("<none>");
    }
};

} // namespace zarn::test
