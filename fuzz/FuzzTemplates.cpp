// The template reader: the file's lines, its section names, every key word of every section,
// and each section applied to a user.

#include "FuzzInput.h"

#include "edit/EditorState.h"
#include "edit/Templates.h"
#include "userfile/Dates.h"
#include "userfile/QuietOperator.h"
#include "userfile/UserRecord.h"

using namespace zarn;

namespace {

const CalendarDate kToday{2026, 12, 22};
const char* const kKeyWords[] = {"PrivLevel",    "Credit",     "ExpiryType", "ExpiryTime",
                                 "ExpiryAction", "ExpiryPriv", "Keys"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setFixedToday(&kToday);
    const TemplateFile file = TemplateFile::parse(fuzz::bytesOf(data, size));
    std::vector<QByteArray> names = file.sectionNames();
    if (names.size() > 16)
        names.resize(16);
    for (const QByteArray& name : names) {
        for (const char* key : kKeyWords) {
            if (const auto value = file.value(name, key))
                (void)decimalNumber(*value);
        }
    }

    // Applied as the editor and the macros do: read from the file, onto one user.
    QuietOperator ui;
    EditorState state;
    state.ui = &ui;
    state.image = QByteArray(kFullRecordLength, '\0');
    state.image[field::structLen.offset] = char(kFullRecordLength / 20);
    state.recordLength = kFullRecordLength;
    state.userCount = 1;
    state.entries.resize(1);
    const QString path = fuzz::writeInput("ZARNPM.TPL", data, size);
    for (const QByteArray& name : names)
        applyTemplate(state, 0, name, path);
    setFixedToday(nullptr);
    return 0;
}
