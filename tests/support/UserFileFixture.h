#pragma once

#include "RecordingOperator.h"
#include "UserFileBuilder.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zarn::test {

// A temporary directory, an operator that records what it is shown and an editor state whose
// user file is USER.BBS in that directory.
class TempUserFile {
public:
    QTemporaryDir dir;
    RecordingOperator ui;
    EditorState state;

    TempUserFile() {
        state.ui = &ui;
        state.settings.userBbs = dir.filePath(QStringLiteral("USER.BBS"));
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the user file and loads it into the state.
    void load(const QByteArray& bytes) {
        ASSERT_TRUE(writeFile(state.settings.userBbs, bytes));
        loadUserFile(state);
    }
    void load(const UserFileBuilder& users) {
        ASSERT_TRUE(users.writeTo(state.settings.userBbs));
        loadUserFile(state);
    }
};

// The same as a GoogleTest fixture.
class TempUserFileTest : public ::testing::Test, public TempUserFile {};

} // namespace zarn::test
