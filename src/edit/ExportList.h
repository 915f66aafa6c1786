#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zarn {

struct UserFile;
class EditingDialogs;

// One field of a CSV line. A field holding a comma, a double quote, a line break or blanks at
// either end is put in double quotes with its quotes doubled. A field a spreadsheet would take
// for a formula (one starting with "=", "+", "-", "@", a tab or a carriage return) gets a
// leading apostrophe: the names come from callers, and a name must not run as a formula.
QString csvField(const QString& text);
// A whole CSV text: one line per row, fields separated by commas, lines ended by CR LF, in
// UTF-8 with a byte order mark (which spreadsheets need to read it as UTF-8).
QByteArray csvText(const std::vector<QStringList>& rows);

// Writes `rows` as CSV to `path`, replacing the file only once the whole text is written.
// False, with the reason in `error`, when it could not be written.
bool writeCsvFile(const QString& path, const std::vector<QStringList>& rows, QString* error);

// "Export List...": asks for a file, then writes the list's column headings and the rows it
// shows, as it shows them, in the order shown. A write that fails is reported.
void exportUserList(UserFile& state, EditingDialogs& dialogs);

} // namespace zarn
