#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

struct EditorState;
class EditingDialogs;

inline constexpr const char* kTemplateFileName = "ZARNPM.TPL";
// Lines are read in pieces of at most this many characters; longer lines make several.
inline constexpr qsizetype kTemplateLinePiece = 128;

// The template file as its lines. A section starts at a line whose first character is "[";
// the whole line is the template's name. A body line is an entry for a key word when it
// starts with that word (ignoring case, over the word's length); its value is everything after
// the line's first "=", untrimmed.
class TemplateFile {
public:
    // Nothing when the file cannot be read.
    static std::optional<TemplateFile> read(const QString& path);
    static TemplateFile parse(QByteArrayView text);

    const std::vector<QByteArray>& lines() const { return m_lines; }
    // Every header line, in file order (duplicates included).
    std::vector<QByteArray> sectionNames() const;
    // The value of `keyWord` in the first section whose header equals `templateName`
    // (ignoring case); nothing when there is no such section, no such line, or no "=".
    std::optional<QByteArray> value(QByteArrayView templateName, QByteArrayView keyWord) const;

private:
    std::vector<QByteArray> m_lines;
};

// The seven values of one template, read once for any number of users.
struct TemplateValues {
    std::optional<QByteArray> privLevel, expiryType, expiryAction, expiryPriv, keys;
    std::int64_t credit = 0;
    std::int64_t expiryTime = 0;

    static TemplateValues of(const TemplateFile& file, QByteArrayView templateName);
};

// Privilege, credit, expiry and keys of user `index` from the values. Marks nothing changed
// and rebuilds no entry.
void applyTemplateValues(EditorState& state, std::size_t index, const TemplateValues& values);

// Applies the template named by its header line to user `index` (privilege, credit, expiry,
// keys), then refreshEntry: the user is marked changed and the list modified even when the
// template changed nothing. No dialog and no redraw.
void applyTemplate(EditorState& state, std::size_t index, QByteArrayView templateName,
                   const QString& templatePath);

// What the Select User Template dialog says of the users it changes: `users` selected and
// shown, `hidden` selected but hidden by the filter (left alone).
QString templateScopeText(std::size_t users, std::size_t hidden);
// The Apply Template command: the selected users, one template chosen from the file's
// sections and applied to each of them, their rows redrawn; the change can be undone.
void applyTemplateCommand(EditorState& state, EditingDialogs& dialogs, const QString& templatePath);

} // namespace zarn
