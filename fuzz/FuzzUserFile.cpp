// The user file load, then everything that reads the loaded users: every query function of
// the macro library for every user (and for indexes that name none), the list's row texts,
// the Edit User form, and a sort by each key.

#include "FuzzInput.h"

#include "edit/EditUserForm.h"
#include "edit/EditorState.h"
#include "edit/Sort.h"
#include "rexx/MacroCall.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroFunctions.h"
#include "userfile/Dates.h"
#include "userfile/QuietOperator.h"
#include "userfile/UserList.h"

#include <cstring>
#include <vector>

using namespace zarn;

namespace {

// A fixed day keeps every run of one input the same.
const CalendarDate kToday{2026, 12, 22};

void callQueries(std::size_t users, QByteArrayView search) {
    std::vector<QByteArray> indexes;
    for (std::size_t i = 0; i < users; ++i)
        indexes.push_back(QByteArray::number(qulonglong(i)));
    for (const char* other : {"-1", "65535", "65536", "99999999999999999999", "", "x"})
        indexes.push_back(other);
    indexes.push_back(QByteArray::number(qulonglong(users)));
    for (const MacroFunction& function : MacroFunctionTable) {
        if (std::strncmp(function.name, "ZRN_Query", 9) != 0)
            continue;
        MacroResult result;
        function.handler(MacroArgs(nullptr, 0), result);
        const QByteArrayView texts[] = {search};
        function.handler(MacroArgs(texts, 1), result);
        for (const QByteArray& index : indexes) {
            const QByteArrayView args[] = {index};
            function.handler(MacroArgs(args, 1), result);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setFixedToday(&kToday);
    QuietOperator ui;
    EditorState state;
    state.ui = &ui;
    state.settings.userBbs = fuzz::writeInput("USER.BBS", data, size);
    loadUserFile(state, state.settings.userBbs);
    if (state.userCount > 0 &&
        std::size_t(state.image.size()) < std::size_t(state.userCount) * state.recordLength)
        __builtin_trap(); // the users must lie inside the image
    state.msgAreas = {"MUFFIN", "GENERAL"};
    state.fileAreas = {"UPLOADS"};

    WholeRunContext context(state);
    {
        const MacroContextScope scope(context);
        // The start of the first name, as a macro would search for it.
        const QByteArrayView name =
            state.userCount ? state.record(0).textView(field::name) : QByteArrayView("A");
        const QByteArrayView search = name.first(std::min<qsizetype>(3, name.size()));
        callQueries(std::min<std::size_t>(state.userCount, 64), search);
    }

    const EditUserLists lists{state.msgAreas, state.fileAreas};
    UserRows rows;
    for (std::size_t i = 0; i < std::min<std::size_t>(state.userCount, 64); ++i) {
        appendUserRow(rows, state, i);
        for (auto shown : {UserRows::Shown::Del, UserRows::Shown::Name, UserRows::Shown::Alias,
                           UserRows::Shown::Phone, UserRows::Shown::Location,
                           UserRows::Shown::Priv})
            (void)rows.shown(rows.size() - 1, shown);
        const EditUserForm form = recordToDialog(state.record(i), state.entries[i].keys, lists);
        (void)parseExpiryDate(form.expiryText);
    }
    constexpr int kKeys = sortkey::lastPrimary - sortkey::firstPrimary + 1;
    for (int k = 0; k < kKeys && state.userCount > 1; ++k) {
        SortSpec sortSpec;
        sortSpec.primary = std::uint16_t(sortkey::firstPrimary + k);
        sortSpec.secondary = std::uint16_t(sortkey::firstSecondary + (k + 1) % kKeys);
        sortSpec.ascending = k % 2;
        sortUsersBy(state, sortSpec);
    }
    setFixedToday(nullptr);
    return 0;
}
