/*
 * Reads a text file of named sections and applies the values of one section to user records. The
 * data goes from the file's lines through TemplateFile::value into a TemplateValues, which is
 * filled once and then applied to one user or to a whole selection. An absent value leaves its
 * part of the record alone, and an unreadable file is treated as one without sections.
 * applyTemplateValues only changes the data, so its callers refresh the entries afterwards.
 */
#include "edit/Templates.h"

#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/Dates.h"
#include "userfile/Expiry.h"
#include "userfile/FileIo.h"
#include "userfile/FileRead.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <limits>

namespace zarn {
namespace {

bool isHeader(QByteArrayView line) {
    return !line.isEmpty() && line.front() == '[';
}

// Only the beginning of the line is compared, so "Credit" also matches "CREDITS=5". The size test
// comes first because first() must not be asked for more bytes than the line has.
bool startsWithKeyWord(QByteArrayView line, QByteArrayView keyWord) {
    return line.size() >= keyWord.size() && equalsIgnoringCase(line.first(keyWord.size()), keyWord);
}

} // namespace

TemplateFile TemplateFile::parse(QByteArrayView text) {
    TemplateFile file;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        const bool lastLine = end < 0;
        if (lastLine)
            end = text.size();
        QByteArrayView line = text.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        // A long line is read as several pieces, each looked at as a line of its own.
        qsizetype piece = 0;
        // The body runs at least once, so an empty line is kept as an empty entry. A line of 300
        // bytes gives pieces of 128, 128 and 44; one of exactly 128 gives a single piece.
        do {
            file.m_lines.emplace_back(
                line.sliced(piece, std::min(kTemplateLinePiece, line.size() - piece))
                    .toByteArray());
            piece += kTemplateLinePiece;
        } while (piece < line.size());
        // After a last line without a newline this lies past the end and stops the loop. A newline
        // at the very end of the text adds no further empty line.
        at = end + 1;
    }
    return file;
}

std::optional<TemplateFile> TemplateFile::read(const QString& path) {
    // A FIFO named ZARNPM.TPL would block the read until a writer came along.
    const std::optional<QByteArray> text = readWholeFile(nativePath(path)).bytes;
    if (!text)
        return std::nullopt;
    return parse(*text);
}

std::vector<QByteArray> TemplateFile::sectionNames() const {
    std::vector<QByteArray> names;
    for (const QByteArray& line : m_lines) {
        if (isHeader(line))
            names.push_back(line);
    }
    return names;
}

// The first section with the name and the first line in it that matches the key word settle the
// result; later duplicates of either are not consulted, even when that line has no "=".
std::optional<QByteArray> TemplateFile::value(QByteArrayView templateName,
                                              QByteArrayView keyWord) const {
    auto line = m_lines.begin();
    while (line != m_lines.end() && !(isHeader(*line) && equalsIgnoringCase(*line, templateName)))
        ++line;
    if (line == m_lines.end())
        return std::nullopt;
    for (++line; line != m_lines.end(); ++line) {
        if (isHeader(*line))
            return std::nullopt;
        if (startsWithKeyWord(*line, keyWord)) {
            const qsizetype eq = line->indexOf('=');
            if (eq < 0)
                return std::nullopt;
            // "Keys=" gives an empty value, which is still a value and differs from nothing.
            return line->mid(eq + 1);
        }
    }
    return std::nullopt;
}

TemplateValues TemplateValues::of(const TemplateFile& file, QByteArrayView templateName) {
    TemplateValues v;
    v.privLevel = file.value(templateName, "PrivLevel");
    const auto credit = file.value(templateName, "Credit");
    v.expiryType = file.value(templateName, "ExpiryType");
    const auto expiryTime = file.value(templateName, "ExpiryTime");
    v.expiryAction = file.value(templateName, "ExpiryAction");
    v.expiryPriv = file.value(templateName, "ExpiryPriv");
    v.keys = file.value(templateName, "Keys");
    // A missing number becomes 0, so from here on it looks the same as a written 0.
    v.credit = credit ? decimalNumber(*credit) : 0;
    v.expiryTime = expiryTime ? decimalNumber(*expiryTime) : 0;
    return v;
}

void applyTemplateValues(EditorState& state, std::size_t index, const TemplateValues& values) {
    if (!state.hasUser(index))
        return;
    UserRecord rec = state.record(index);
    if (values.privLevel) {
        if (const auto value = privilegeFromName(*values.privLevel))
            rec.set(field::priv, *value);
    }
    // 0 stands for no credit given, so a template cannot set a user's credit to 0 by writing
    // "Credit=0".
    if (values.credit != 0)
        rec.set(field::credit, std::uint16_t(values.credit));

    // NONE or an unknown kind leaves the expiry, its action included, as it is.
    const std::optional<ExpiryKind> kind =
        values.expiryType ? expiryKindFromWord(*values.expiryType) : std::nullopt;
    if (kind == ExpiryKind::Minutes || kind == ExpiryKind::Date) {
        if (*kind == ExpiryKind::Minutes)
            setExpiryMinutes(rec, std::uint32_t(values.expiryTime));
        else
            setExpiryDate(rec, dateInDays(values.expiryTime), ExpiryTime::Kept);
        // Reached only when a kind of expiry was set above, so an action without a usable
        // ExpiryType has no effect. A privilege name that is not recognised is passed on as
        // nothing.
        if (values.expiryAction)
            addExpiryAction(rec, expiryActionFromWord(*values.expiryAction),
                            values.expiryPriv ? privilegeFromName(*values.expiryPriv)
                                              : std::nullopt);
    }
    if (values.keys)
        mergeKeysFromText(state, index, *values.keys);
}

void applyTemplate(EditorState& state, std::size_t index, QByteArrayView templateName,
                   const QString& templatePath) {
    if (!state.hasUser(index))
        return;
    // If the file cannot be read, no value is set, yet the user still goes through refreshEntry.
    const TemplateFile file = TemplateFile::read(templatePath).value_or(TemplateFile{});
    applyTemplateValues(state, index, TemplateValues::of(file, templateName));
    refreshEntry(state, index);
}

QString templateScopeText(std::size_t users, std::size_t hidden) {
    QString text = users == 1 ? QStringLiteral("Applies to 1 selected user.")
                              : QStringLiteral("Applies to %1 selected users.").arg(countText(users));
    // The added sentences begin with a space because they follow the first one directly; with
    // nothing hidden, the first stands alone.
    if (hidden == 1)
        text += QStringLiteral(" 1 more selected user is hidden by the filter and stays as it is.");
    else if (hidden > 1)
        text += QStringLiteral(" %1 more selected users are hidden by the filter and stay as they "
                               "are.")
                    .arg(countText(hidden));
    return text;
}

void applyTemplateCommand(EditorState& state, EditingDialogs& dialogs,
                          const QString& templatePath) {
    const std::vector<std::uint32_t> users = selectedUsers(state);
    if (users.empty()) {
        noteHiddenSelection(state, QStringLiteral("Apply Template"), 0);
        return;
    }
    const TemplateFile file = TemplateFile::read(templatePath).value_or(TemplateFile{});
    const std::vector<QByteArray> names = file.sectionNames();
    const std::size_t hidden = state.ui ? state.ui->hiddenSelectedCount() : 0;
    const auto choice = dialogs.selectTemplate(names, templateScopeText(users.size(), hidden));
    // A cancelled dialog or an index outside the list ends the command before the remembered
    // template name or a user is changed.
    if (!choice || *choice >= names.size())
        return;
    // The choice is kept by name and not by index, since the sections may have moved by the time
    // the file is read again. If the name is gone by then, the values are absent and the records
    // keep their contents.
    state.templateName = names[*choice].left(kTemplateLinePiece);
    // The file as it is now, in case it was edited while the dialog was open.
    const TemplateFile current = TemplateFile::read(templatePath).value_or(TemplateFile{});
    const TemplateValues values = TemplateValues::of(current, state.templateName);
    // One recorder covers the whole selection. Each user is touched before its record changes, and
    // commit comes last, after the refresh and the redraw.
    ChangeRecorder recorder(state, QStringLiteral("Apply Template"));
    for (const std::uint32_t user : users) {
        recorder.touch(user);
        applyTemplateValues(state, user, values);
    }
    // Done once for the whole selection, after the loop, because applyTemplateValues rebuilds no
    // entry; the rows are redrawn after that.
    refreshEntries(state, users);
    redrawUserRows(state, users);
    recorder.commit();
}

} // namespace zarn
