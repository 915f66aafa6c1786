/*
 * Answers a macro's read-only questions about the user list: one field of a user, the number of
 * users, the selected row or the user that a name prefix finds. Functions about a single user go
 * through query() or onUser<1>(), whose callback writes the answer from that user's record, and
 * numberQuery, textQuery and flagList cover the fields that share a shape. The others check their
 * own argument count, put kError in the result first and overwrite it once they have something to
 * answer. A return of 1 rejects the call itself, while 0 means that the result holds an answer,
 * even when that answer is kError.
 */
#include "rexx/MacroFrame.h"
#include "rexx/MacroFunctions.h"

#include "userfile/Dates.h"
#include "userfile/Operator.h"
#include "userfile/PrefixSearch.h"
#include "userfile/Vocabulary.h"

namespace zarn::macro {
namespace {

// T follows from the field constant passed in, so one template serves fields of different integer
// widths. The field is captured by value, and the callback needs nothing from this frame.
template <typename T> int numberQuery(const MacroArgs& args, MacroResult& result, IntField<T> f) {
    return query(args, result, [f](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        r.setNumber(rec.get(f));
    });
}

int textQuery(const MacroArgs& args, MacroResult& result, TextField f) {
    return query(args, result, [f](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        r.set(rec.textView(f));
    });
}

// The words of the set bits, in table order, separated by commas.
int flagList(const MacroArgs& args, MacroResult& result, OptionField which) {
    // The three option fields are read into one 16-bit value, so a single loop can test them all.
    // OptionWords holds the words of every field together, which is why each entry is matched on
    // its field before its bit is tested: the same bit can carry another word elsewhere.
    return query(
        args, result, [which](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
            const std::uint16_t value = which == OptionField::Bits    ? rec.get(field::bits)
                                        : which == OptionField::Bits2 ? rec.get(field::bits2)
                                                                      : rec.get(field::flags);
            for (const OptionWord& option : OptionWords) {
                if (option.field == which && (value & option.bit)) {
                    r.append(QByteArrayView(option.word));
                    r.append(',');
                }
            }
            // Each word brings its own comma, so two set bits build "A,B," and the last comma is
            // cut to give "A,B". With no bit set there is no comma to cut, and the test keeps
            // chop() from being called.
            if (r.text().endsWith(','))
                r.chop(1);
        });
}

} // namespace

// Looks up a user by the start of a name or alias. The result is set to kError before the search,
// so a missing editor state and a search without a match both answer it with a return of 0; only a
// wrong argument count returns 1.
int ZRN_QueryIndex(const MacroArgs& args, MacroResult& result) {
    if (args.count() != 1)
        return 1;
    result.set(kError);
    EditorState* state = findEditorState();
    if (!state)
        return 0;
    // Called with a position to get the two texts compared there, so records are read as the
    // search asks for them and no list of names is built beforehand.
    const auto texts = [&](std::size_t i) {
        const UserRecordView rec = state->readRecord(i);
        return std::pair(rec.textView(field::name), rec.textView(field::alias));
    };
    if (const auto found = firstWithPrefix(state->userCount, texts, args[0]))
        result.setNumber(std::int64_t(*found));
    return 0;
}

int ZRN_QueryName(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::name);
}
int ZRN_QueryAlias(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::alias);
}
int ZRN_QueryLocation(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::location);
}
int ZRN_QueryPhone(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::phone);
}
int ZRN_QueryPassword(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::password);
}
int ZRN_QueryLastMsgArea(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::lastMsgArea);
}
int ZRN_QueryLastFileArea(const MacroArgs& a, MacroResult& r) {
    return textQuery(a, r, field::lastFileArea);
}

int ZRN_QueryLastRead(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::lastReadPtr);
}
int ZRN_QuerySysCalls(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::timesCalled);
}
int ZRN_QueryNulls(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::nulls);
}
int ZRN_QueryTimeToday(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::timeToday);
}
int ZRN_QueryCredit(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::credit);
}
int ZRN_QueryDebit(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::debit);
}
int ZRN_QueryLanguage(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::language);
}
int ZRN_QueryProtocol(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::protocol);
}
int ZRN_QueryUploads(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::uploads);
}
int ZRN_QueryDownloads(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::downloads);
}
int ZRN_QueryDownloadsToday(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::downloadsToday);
}
int ZRN_QueryCompressor(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::compressor);
}
int ZRN_QueryExtra(const MacroArgs& a, MacroResult& r) {
    return numberQuery(a, r, field::extra);
}

// A value that has no name gives an empty word. The result is then left as onUser prepared it,
// where setting it would have replaced it with an empty answer.
int ZRN_QueryHelpLevel(const MacroArgs& args, MacroResult& result) {
    return onUser<1>(args, result, [&](EditorState& state, std::size_t i) {
        const QByteArrayView word = helpLevelName(state.readRecord(i).get(field::helpLevel));
        if (!word.isEmpty())
            result.set(word);
    });
}

// Follows the same rule as ZRN_QueryHelpLevel: a mode without a name does not touch the result.
int ZRN_QueryVideo(const MacroArgs& args, MacroResult& result) {
    return onUser<1>(args, result, [&](EditorState& state, std::size_t i) {
        const QByteArrayView word = videoModeName(state.readRecord(i).get(field::video));
        if (!word.isEmpty())
            result.set(word);
    });
}

int ZRN_QueryPriviledge(const MacroArgs& args, MacroResult& result) {
    return query(args, result, [](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        r.set(privilegeName(rec.get(field::priv)));
    });
}

int ZRN_QueryBits(const MacroArgs& a, MacroResult& r) {
    return flagList(a, r, OptionField::Bits);
}
int ZRN_QueryBits2(const MacroArgs& a, MacroResult& r) {
    return flagList(a, r, OptionField::Bits2);
}
int ZRN_QueryFlags(const MacroArgs& a, MacroResult& r) {
    return flagList(a, r, OptionField::Flags);
}

// Width comes first, then length, in one string: 80 columns and 25 lines answer "80, 25".
// ZRN_SetScreen takes the same two values as separate arguments.
int ZRN_QueryScreen(const MacroArgs& args, MacroResult& result) {
    return query(args, result, [](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        r.appendNumber(rec.get(field::screenWidth));
        r.append(", ");
        r.appendNumber(rec.get(field::screenLength));
    });
}

// Builds "kind,amount,action" from the expiry flags. An amount appears only for DAYS and MINUTES,
// and a privilege name only after DEMOTE, so the number of parts varies from two to four:
// "NONE,NONE", "MINUTES,60,AXE" or "DAYS,10,DEMOTE," followed by the privilege. A macro has to
// read the first word before it can tell what the second part is.
int ZRN_QueryExpiryInfo(const MacroArgs& args, MacroResult& result) {
    return query(args, result, [](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        const std::uint8_t flags = rec.get(field::expiryFlags);
        // Days win when both kind bits are set. Both day numbers are widened to signed 64 bits
        // before the subtraction, so the difference keeps its sign whatever type dayNumber()
        // returns.
        if (flags & bit::expireDays) {
            // A date already passed gives a negative count, printed with its sign.
            const std::int64_t days =
                std::int64_t(dayNumber(stampDate(rec.stamp(field::expiryDate).date))) -
                std::int64_t(dayNumber(today()));
            r.append("DAYS,");
            r.appendNumber(days);
            r.append(',');
        } else if (flags & bit::expireMinutes) {
            r.append("MINUTES,");
            r.appendNumber(rec.get(field::expiryMinutes));
            r.append(',');
        } else {
            r.append("NONE,");
        }
        // The action is tested apart from the kind, so a record without an expiry can still answer
        // AXE or DEMOTE. AXE wins when both action bits are set.
        if (flags & bit::expireAxe) {
            r.append("AXE");
        } else if (flags & bit::expireDemote) {
            r.append("DEMOTE,");
            r.append(privilegeName(rec.get(field::expiryPriv)));
        } else {
            r.append("NONE");
        }
    });
}

// Answers month-day-year and then the time, whereas ZRN_SetLastCallDate takes the year first and
// each part as its own argument; a macro must take this answer apart and reorder it before storing
// it again.
int ZRN_QueryLastCallDate(const MacroArgs& args, MacroResult& result) {
    return query(args, result, [](const UserRecordView& rec, const UserEntry&, MacroResult& r) {
        const PackedStamp stamp = rec.stamp(field::lastCall);
        const CalendarDate date = stampDate(stamp.date);
        const ClockTime time = stampTime(stamp.time);
        r.appendNumber(date.month, 2);
        r.append('-');
        r.appendNumber(date.day, 2);
        r.append('-');
        r.appendNumber(date.year, 4);
        r.append(' ');
        r.appendNumber(time.hours, 2);
        r.append(':');
        r.appendNumber(time.minutes, 2);
        r.append(':');
        r.appendNumber(time.seconds, 2);
    });
}

// Reads the key set from the list entry and not from the record, which has a keys field of its
// own; code that changes keys must keep the two in step, as ZRN_SetKeys does by resetting both.
int ZRN_QueryKeys(const MacroArgs& args, MacroResult& result) {
    return query(args, result, [](const UserRecordView&, const UserEntry& entry, MacroResult& r) {
        // Bit b stands for KeyCharacters[b], so a set with bits 0 and 2 answers the first and
        // third characters of that table, in table order and without separators.
        for (int b = 0; b < 32; ++b) {
            if (entry.keys & (KeySet(1) << b))
                r.append(KeyCharacters[b]);
        }
    });
}

int ZRN_QueryUserCount(const MacroArgs& args, MacroResult& result) {
    if (args.count() != 0)
        return 1;
    result.set(kError);
    if (EditorState* state = findEditorState())
        result.setNumber(state->userCount);
    return 0;
}

// Besides the editor state this needs its window side: without a ui, or with no row selected, the
// answer stays kError.
int ZRN_QuerySelectedUser(const MacroArgs& args, MacroResult& result) {
    if (args.count() != 0)
        return 1;
    result.set(kError);
    EditorState* state = findEditorState();
    if (!state || !state->ui)
        return 0;
    if (const std::optional<std::uint32_t> row = state->ui->firstSelectedRow())
        result.setNumber(*row);
    return 0;
}

// Unlike the queries, this acts on the running macro's context and not on the editor state. Having
// no context and failing to clear both answer kError.
int ZRN_ClearWindow(const MacroArgs& args, MacroResult& result) {
    if (args.count() != 0)
        return 1;
    MacroContext* context = currentMacroContext();
    result.set(context && context->clearOutputWindow() ? kOk : kError);
    return 0;
}

} // namespace zarn::macro
