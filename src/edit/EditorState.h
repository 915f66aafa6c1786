#pragma once

#include "config/Settings.h"
#include "userfile/UserFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zarn {

// The one state record every command works on: the user file and what the editor keeps beside
// it. Only the worker thread writes it.
struct EditorState : UserFile {
    Settings settings;

    QString containerTitle; // "Using: " + the user file path
    std::uint32_t busy = 0;

    std::vector<QByteArray> fileAreas;
    std::vector<QByteArray> msgAreas;

    // Where the files named without a path are (ZARNPM.TPL, ZARNPM.RXD, REXX.ERR); empty for
    // the current directory.
    QString filesDirectory;
    QString programFile(QLatin1StringView name) const {
        return filesDirectory.isEmpty() ? QString(name) : filesDirectory + u'/' + name;
    }

    QByteArray templateName;                 // section line chosen in Select User Template

    // Called while a command that stores users one after another goes on (Edit User's Previous
    // and Next), after each one: the editor keeps its unsaved changes then, not only at the
    // command's end.
    std::function<void()> changeStored;
};

} // namespace zarn
