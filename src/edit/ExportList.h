#pragma once

#include "userfile/Dates.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zarn {

struct EditorState;
struct ShownRows;
class EditingDialogs;

// One field of a CSV line, from its UTF-8. A field holding a comma, a double quote, a line
// break or blanks at either end is put in double quotes with its quotes doubled. With `guard`
// (a field of the user's text) a field a spreadsheet would take for a formula (one starting
// with "=", "+", "-", "@", a tab or a carriage return) gets a leading apostrophe: the names
// come from callers, and a name must not run as a formula. The program's own texts (the Del
// mark, Priv labels, numbers, dates) are written as they are.
QByteArray csvField(QByteArrayView utf8, bool guard);

// The CSV of what a list view shows: the list's headings, then each row shown, in the order
// shown, every cell as the list shows it. Lines end in CR LF; the text is UTF-8 with a byte
// order mark (which spreadsheets need to read it as UTF-8). Made from the rows' own bytes, a
// long list in parts side by side; each distinct last call date and time is put into words once
// in each part.
QByteArray csvText(const ShownRows& shown);

// Writes csvText(shown) to `path`, replacing the file only once the whole text is written.
// False, with the reason in `error`, when it could not be written.
bool writeCsvFile(const QString& path, const ShownRows& shown, QString* error);

// The file name "Export List..." offers: the user file's base name and the day's date.
QString defaultExportName(const QString& userFile, CalendarDate day);

// "Export List...": asks for a file, then writes the list's column headings and the rows it
// shows, as it shows them, in the order shown, and says so in the status bar. A write that
// fails is reported.
void exportUserList(EditorState& state, EditingDialogs& dialogs);

} // namespace zarn
