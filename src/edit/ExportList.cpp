/*
 * Turns the rows a list view shows into CSV and writes them to a file the operator picks. The
 * display order is cut into ranges, each formatted on a thread of its own with its own buffer and
 * its own date and time caches, so the threads share just the rows and the order, which they read.
 * Both csvText and writeCsvFile take the finished parts in range order, which keeps the lines in
 * display order however the threads finish. The ShownRows must stay alive until the last part is
 * taken.
 */
#include "edit/ExportList.h"

#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "userfile/Cp437.h"
#include "userfile/ListTexts.h"
#include "userfile/Operator.h"
#include "userfile/Vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <vector>

namespace zarn {
namespace {

// A leading blank counts for an unguarded field, since the apostrophe of a guarded one stands
// before it. The empty test comes first because front() and back() need at least one byte.
bool needsQuotes(QByteArrayView field, bool guarded) {
    for (const char c : field)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return !field.isEmpty() && ((!guarded && field.front() == ' ') || field.back() == ' ');
}

bool looksLikeFormula(QByteArrayView field) {
    if (field.isEmpty())
        return false;
    switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// The apostrophe goes inside the quotes, so that it is part of the cell's text. With guard, =1,2
// becomes "'=1,2" for its comma, and a"b becomes "a""b" without an apostrophe.
void appendField(QByteArray& out, QByteArrayView utf8, bool guard) {
    const bool guarded = guard && looksLikeFormula(utf8);
    const bool quoted = needsQuotes(utf8, guarded);
    if (quoted)
        out.append('"');
    if (guarded)
        out.append('\'');
    if (quoted && utf8.contains('"')) {
        for (const char c : utf8) {
            if (c == '"')
                out.append('"');
            out.append(c);
        }
    } else {
        out.append(utf8);
    }
    if (quoted)
        out.append('"');
}

// The CSV text as it is made: a cursor into a buffer that grows ahead of it.
class CsvBuffer {
public:
    // The bytes start uninitialized: what lies past m_at is meaningless until written, and take()
    // cuts it off.
    explicit CsvBuffer(qsizetype expected) : m_bytes(expected, Qt::Uninitialized) {
        m_at = m_bytes.data();
    }
    // Room for `n` more bytes.
    char* room(qsizetype n) {
        // The position is kept as an offset across the resize, which may move the storage; a
        // pointer got from an earlier room() is stale after that.
        const qsizetype used = m_at - m_bytes.data();
        if (m_bytes.size() - used < n) {
            // Doubling keeps the number of moves low, and the second bound serves a request that
            // doubling would not cover: with 96 bytes, 90 used and 131 wanted, the buffer grows to
            // 221, not 192.
            m_bytes.resize(std::max(m_bytes.size() * 2, used + n));
            m_at = m_bytes.data() + used;
        }
        return m_at;
    }
    void advance(char* to) { m_at = to; }
    void put(char c) {
        *room(1) = c;
        ++m_at;
    }
    void put(QByteArrayView bytes) {
        char* at = room(bytes.size());
        std::memcpy(at, bytes.data(), std::size_t(bytes.size()));
        m_at = at + bytes.size();
    }
    void putNumber(std::uint32_t number) {
        // Ten digits hold the largest 32-bit number, 4294967295, so to_chars cannot run out of
        // room.
        char* at = room(10);
        m_at = std::to_chars(at, at + 10, number).ptr;
    }
    // A text of the record, in code page 437. No byte of the code page stands for a line
    // break, a tab or a carriage return, and the others that matter here are ASCII: the bytes
    // answer for the UTF-8.
    void putText(QByteArrayView bytes, bool guard) {
        const bool guarded = guard && looksLikeFormula(bytes);
        // The rare field that needs quotes takes the slower way through a UTF-8 copy and
        // appendField, which decides on the apostrophe again. The others are converted straight
        // into the buffer.
        if (needsQuotes(bytes, guarded)) {
            QByteArray utf8;
            cp437::appendUtf8(utf8, bytes);
            QByteArray field;
            appendField(field, utf8, guard);
            put(field);
            return;
        }
        // The room is for the worst case, every byte becoming the longest UTF-8 sequence; the
        // apostrophe comes out of the 5 bytes added.
        char* at = room(bytes.size() * cp437::kLongestUtf8 + 5);
        if (guarded)
            *at++ = '\'';
        m_at = cp437::writeUtf8(at, bytes);
    }
    // Ends the buffer's use: m_at still points into the storage given away, so nothing may be put
    // afterwards.
    QByteArray take() {
        m_bytes.resize(m_at - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    char* m_at;
};

// The CSV fields of last call dates or times, each distinct value put into words once.
template <typename Texts> class StampFields {
public:
    // One slot for each of the 65536 values of a 16-bit word, so put() can index by the word
    // without a range check.
    explicit StampFields(Texts texts)
        : m_texts(std::move(texts)), m_at(65536, kNone), m_lengths(65536, 0) {}

    void put(CsvBuffer& out, std::uint16_t word) {
        // The slot holds an offset into m_fields, not a pointer, because m_fields may move as it
        // grows. The reference itself stays good, since m_at keeps its size.
        std::uint32_t& at = m_at[word];
        if (at == kNone) {
            at = std::uint32_t(m_fields.size());
            m_texts(m_fields, word);
            const QByteArrayView text = QByteArrayView(m_fields).sliced(at);
            if (needsQuotes(text, false)) {
                // The quoted form is made in an array of its own: text is a view of the tail of
                // m_fields that the next line cuts off.
                const QByteArray field = csvField(text, false);
                m_fields.resize(at);
                m_fields.append(field);
            }
            m_lengths[word] = std::uint16_t(m_fields.size() - at);
        }
        out.put(QByteArrayView(m_fields.constData() + at, m_lengths[word]));
    }

private:
    static constexpr std::uint32_t kNone = ~0u;
    Texts m_texts;
    std::vector<std::uint32_t> m_at;
    std::vector<std::uint16_t> m_lengths;
    QByteArray m_fields;
};

// The lines of the rows `begin` to `end` of a list view's order.
QByteArray csvLines(const UserRows& rows, const std::uint32_t* begin, const std::uint32_t* end) {
    // Some 85 bytes a row on a typical board; the buffer grows past that as needed.
    CsvBuffer out(qsizetype(end - begin) * 96);
    // The Del mark is the same for each deleted row, so it is converted and quoted once, ahead of
    // the loop.
    QByteArray delMark;
    appendField(delMark, cp437::toUnicode(QByteArrayView(DEL_MARK)).toUtf8(), false);
    const LastCallTexts dateTexts(LastCallTexts::Dates), timeTexts(LastCallTexts::Times);
    StampFields dates(
        [&dateTexts](QByteArray& text, std::uint16_t word) { dateTexts.append(text, word); });
    StampFields times(
        [&timeTexts](QByteArray& text, std::uint16_t word) { timeTexts.append(text, word); });
    char label[kMaxPrivKeysLabel];
    for (const std::uint32_t* at = begin; at != end; ++at) {
        const std::uint32_t r = *at;
        const UserRow& row = rows.row(r);
        // The cells must keep the order of kListHeadings. Each row gets nine commas, whichever
        // cells are empty, so that the columns stay in line.
        out.putNumber(row.index);
        out.put(',');
        if (row.deleted)
            out.put(delMark);
        for (const UserRows::Text text :
             {UserRows::Name, UserRows::Alias, UserRows::Phone, UserRows::Location}) {
            out.put(',');
            out.putText(rows.text(r, text), true);
        }
        out.put(',');
        out.putText(QByteArrayView(label, qsizetype(writePrivKeysLabel(label, row.priv, row.keys))),
                    false);
        out.put(',');
        out.putNumber(row.calls);
        out.put(',');
        // A user who never called gets empty date and time cells; the comma between them is still
        // written.
        if (!isNeverCalled(row.lastCallDate, row.lastCallTime)) {
            dates.put(out, row.lastCallDate);
            out.put(',');
            times.put(out, row.lastCallTime);
        } else {
            out.put(',');
        }
        out.put("\r\n");
    }
    return out.take();
}

} // namespace

QByteArray csvField(QByteArrayView utf8, bool guard) {
    QByteArray field;
    appendField(field, utf8, guard);
    return field;
}

namespace {

QByteArray csvHeadings() {
    // These three bytes are the UTF-8 byte order mark, so the headings must be the first thing in
    // the file.
    QByteArray text("\xEF\xBB\xBF");
    for (std::size_t c = 0; c < kListHeadings.size(); ++c) {
        if (c > 0)
            text.append(',');
        appendField(text, kListHeadings[c], false);
    }
    text.append("\r\n");
    return text;
}

// The lines of the rows shown, in parts made on threads of their own (a long list in several,
// so that they are made side by side, and the first can be written while the rest are made).
std::vector<std::future<QByteArray>> csvPartsLater(const ShownRows& shown) {
    std::vector<std::future<QByteArray>> parts;
    // Without rows there are no parts, and the CSV is the headings alone.
    if (!shown.rows)
        return parts;
    // The threads get a bare pointer into shown.order, which is not copied; the caller's ShownRows
    // has to outlive them.
    const std::uint32_t* order = shown.order.data();
    const std::size_t count = shown.order.size();
    // One part for each full 8192 rows, at least one and at most one per processor thread: 5000
    // rows make 1 part, 20000 make 2 where two threads are available. The inner max keeps the
    // upper bound from falling below the lower, which std::clamp does not allow.
    const std::size_t n = std::clamp<std::size_t>(
        count / 8192, 1, std::size_t(std::max(QThread::idealThreadCount(), 1)));
    for (std::size_t p = 0; p < n; ++p)
        parts.push_back(std::async(std::launch::async, [rows = shown.rows, order, count, n, p] {
            // The end of one range is computed as the start of the next, so no row is lost or
            // doubled when the division leaves a remainder: 20001 rows in 2 parts are 0 to 10000
            // and 10000 to 20001, ends excluded.
            return csvLines(*rows, order + count * p / n, order + count * (p + 1) / n);
        }));
    return parts;
}

} // namespace

QByteArray csvText(const ShownRows& shown) {
    QByteArray text = csvHeadings();
    for (std::future<QByteArray>& part : csvPartsLater(shown))
        text.append(part.get());
    return text;
}

bool writeCsvFile(const QString& path, const ShownRows& shown, QString* error) {
    // The parts are made before the file is opened: a file that cannot be opened still waits
    // for them, which hold the rows.
    std::vector<std::future<QByteArray>> parts = csvPartsLater(shown);
    QSaveFile file(path);
    const QByteArray headings = csvHeadings();
    // QSaveFile writes to a temporary file until commit(). A short write counts as a failure, as
    // does a failed open.
    bool written = file.open(QIODevice::WriteOnly) && file.write(headings) == headings.size();
    for (std::future<QByteArray>& part : parts) {
        // Each part is taken even after a failure, while the test of written below skips the
        // writes that no longer matter.
        const QByteArray text = part.get();
        written = written && file.write(text) == text.size();
    }
    // After a failed write commit() is not called, so the temporary file is dropped and a file
    // already at the path keeps its content.
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString defaultExportName(const QString& userFile, CalendarDate day) {
    // The complete base name drops just the last suffix: user.old.bbs on 7 March 2024 gives
    // user.old-2024-03-07.csv.
    const QString base = QFileInfo(userFile).completeBaseName();
    return QStringLiteral("%1-%2-%3-%4.csv")
        .arg(base.isEmpty() ? QStringLiteral("users") : base)
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

void exportUserList(EditorState& state, EditingDialogs& dialogs) {
    if (!state.ui)
        return;
    const std::optional<QString> path =
        dialogs.chooseExportFile(defaultExportName(state.settings.userBbs, today()));
    if (!path)
        return;
    // The rows are asked for once the file is chosen, so a cancelled dialog costs nothing. Without
    // a list, the file gets the headings alone.
    const std::optional<ShownRows> shown = state.ui->shownRows();
    QString error;
    if (!writeCsvFile(*path, shown ? *shown : ShownRows{}, &error)) {
        state.ui->showMessage(
            MessageIcon::Error, QStringLiteral("Zarn/PM - Error exporting user list!"),
            QStringLiteral("The user list could not be written to %1: %2").arg(*path, error));
        return;
    }
    const std::size_t users = shown ? shown->order.size() : 0;
    QLocale locale;
    // Clearing OmitGroupSeparator has the count grouped as the locale does it, such as 1,234.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    state.ui->showStatusMessage(
        QStringLiteral("Exported %1 %2 to %3")
            .arg(locale.toString(qulonglong(users)),
                 users == 1 ? QStringLiteral("user") : QStringLiteral("users"),
                 QDir::toNativeSeparators(*path)));
}

} // namespace zarn
