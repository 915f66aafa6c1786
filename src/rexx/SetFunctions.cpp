/*
 * Changes one user's record on behalf of a macro. Each function hands set<N>() a callback that
 * gets the editor state and the user's position, converts the remaining arguments and writes the
 * fields; args[1] is the first value to store. The callback's bool tells set<N>() whether the
 * value was accepted, and several functions return true even when they left the record alone.
 * Templates and helpers cover text, number, word and word-list fields, and the functions with
 * rules of their own follow at the end.
 */
#include "rexx/MacroFrame.h"
#include "rexx/MacroFunctions.h"

#include "userfile/Dates.h"
#include "userfile/Expiry.h"
#include "userfile/UserList.h"
#include "userfile/Vocabulary.h"

#include <algorithm>
#include <cstring>

namespace zarn::macro {
namespace {

// Cut to width - 1 characters, the rest of the field NUL; nothing outside the field changes.
int storeText(const MacroArgs& args, MacroResult& result, TextField f) {
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        UserRecord rec = state.record(i);
        // A record too short to hold the whole field is left alone, since the memset would
        // otherwise write past its end; the macro is still told that the call succeeded. Clearing
        // comes before setText so that no tail of a longer old text remains behind a shorter new
        // one.
        if (rec.holds(f.offset, f.width)) {
            std::memset(rec.data() + f.offset, 0, f.width);
            rec.setText(f, args[1]);
        }
        return true;
    });
}

// The low bits of the number, as many as the field has.
template <typename T> int storeNumber(const MacroArgs& args, MacroResult& result, IntField<T> f) {
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        // The cast drops the high bits without a range check: in an unsigned 8-bit field 300 is
        // stored as 44 and -1 as 255.
        state.record(i).set(f, static_cast<T>(decimalNumber(args[1])));
        return true;
    });
}

// The argument names the complete set of the field's option words: each word found anywhere
// in the upper-cased argument is turned on, every other one off. Bits without a word stay.
template <typename T>
int storeWordList(const MacroArgs& args, MacroResult& result, IntField<T> f, OptionField which) {
    // The argument is copied because it is only a view and the upper-casing works in place. The
    // search looks for substrings, so any separator between the words will do, and an empty
    // argument turns off every option of the field. Table words have to be upper case to be found
    // at all.
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        QByteArray upper = args[1].toByteArray();
        for (char& c : upper)
            c = asciiUpper(c);
        UserRecord rec = state.record(i);
        for (const OptionWord& option : OptionWords) {
            // OptionWords mixes the words of several fields, so entries of the others must be
            // skipped: their bits would land on unrelated options here.
            if (option.field == which)
                rec.setBits(f, T(option.bit), upper.contains(option.word));
        }
        return true;
    });
}

// The value of the field's word, as the vocabulary reads it; an unknown word changes nothing.
int storeWord(const MacroArgs& args, MacroResult& result, IntField<std::uint8_t> f,
              std::optional<std::uint8_t> (*valueFromName)(QByteArrayView)) {
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        const std::optional<std::uint8_t> value = valueFromName(args[1]);
        if (value)
            state.record(i).set(f, *value);
        // An unknown word is reported to set() as a failure, where ZRN_SetPriviledge accepts one
        // silently.
        return value.has_value();
    });
}

} // namespace

int ZRN_SetName(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::name);
}
int ZRN_SetAlias(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::alias);
}
int ZRN_SetLocation(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::location);
}
int ZRN_SetPhone(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::phone);
}
int ZRN_SetPassword(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::password);
}
int ZRN_SetLastMsgArea(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::lastMsgArea);
}
int ZRN_SetLastFileArea(const MacroArgs& a, MacroResult& r) {
    return storeText(a, r, field::lastFileArea);
}

int ZRN_SetLastRead(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::lastReadPtr);
}
int ZRN_SetSysCalls(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::timesCalled);
}
int ZRN_SetNulls(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::nulls);
}
int ZRN_SetTimeToday(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::timeToday);
}
int ZRN_SetCredit(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::credit);
}
int ZRN_SetDebit(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::debit);
}
int ZRN_SetLanguage(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::language);
}
int ZRN_SetProtocol(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::protocol);
}
int ZRN_SetUploads(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::uploads);
}
int ZRN_SetDownloads(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::downloads);
}
int ZRN_SetDownloadsToday(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::downloadsToday);
}
int ZRN_SetCompressor(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::compressor);
}
int ZRN_SetExtra(const MacroArgs& a, MacroResult& r) {
    return storeNumber(a, r, field::extra);
}

int ZRN_SetHelpLevel(const MacroArgs& a, MacroResult& r) {
    return storeWord(a, r, field::helpLevel, helpLevelFromName);
}
int ZRN_SetVideo(const MacroArgs& a, MacroResult& r) {
    return storeWord(a, r, field::video, videoModeFromName);
}

int ZRN_SetPriviledge(const MacroArgs& args, MacroResult& result) {
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        if (const std::optional<std::int16_t> priv = privilegeFromName(args[1]))
            state.record(i).set(field::priv, *priv);
        return true; // an unknown name keeps the privilege and still answers "OK"
    });
}

int ZRN_SetBits(const MacroArgs& a, MacroResult& r) {
    return storeWordList(a, r, field::bits, OptionField::Bits);
}
int ZRN_SetBits2(const MacroArgs& a, MacroResult& r) {
    return storeWordList(a, r, field::bits2, OptionField::Bits2);
}

// Unlike the other word lists, only the capital words DEL and PERM are recognised.
int ZRN_SetFlags(const MacroArgs& args, MacroResult& result) {
    // Each word is looked for on its own: "DEL,PERM" sets both bits, "PERM" alone also clears the
    // delete bit, and "del" clears both. Other bits in the flags field keep their value.
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        UserRecord rec = state.record(i);
        rec.setBits(field::flags, bit::del, args[1].contains(QByteArrayView("DEL")));
        rec.setBits(field::flags, bit::perm, args[1].contains(QByteArrayView("PERM")));
        return true;
    });
}

// Takes width and then length, each cut to its low 8 bits, so 132 is kept and 300 becomes 44. Both
// are always written; one cannot be changed alone.
int ZRN_SetScreen(const MacroArgs& args, MacroResult& result) {
    return set<3>(args, result, [&](EditorState& state, std::size_t i) {
        UserRecord rec = state.record(i);
        rec.set(field::screenWidth, static_cast<std::uint8_t>(decimalNumber(args[1])));
        rec.set(field::screenLength, static_cast<std::uint8_t>(decimalNumber(args[2])));
        return true;
    });
}

// Replaces the whole key set. The keys exist twice, in the list entry and in the record, and both
// are emptied before the text is merged in, so that no key of the old set survives in either.
int ZRN_SetKeys(const MacroArgs& args, MacroResult& result) {
    return set<2>(args, result, [&](EditorState& state, std::size_t i) {
        state.entries[i].keys = 0;
        state.record(i).set(field::keys, KeySet(0));
        mergeKeysFromText(state, i, args[1]);
        return true;
    });
}

// The values are the kind, the amount, the action and the privilege for a demotion. An unknown
// kind returns before anything is written, yet counts as success.
int ZRN_SetExpiryInfo(const MacroArgs& args, MacroResult& result) {
    return set<5>(args, result, [&](EditorState& state, std::size_t i) {
        UserRecord rec = state.record(i);
        const std::optional<ExpiryKind> kind = expiryKindFromWord(args[1]);
        if (!kind)
            return true;
        switch (*kind) {
        case ExpiryKind::None:
            clearExpiry(rec);
            // Returning here and not breaking out of the switch skips addExpiryAction, so a
            // cleared expiry gets no action whatever the last two arguments say.
            return true;
        case ExpiryKind::Date:
            setExpiryDate(rec, dateInDays(decimalNumber(args[2])), ExpiryTime::Cleared);
            break;
        case ExpiryKind::Minutes:
            setExpiryMinutes(rec, static_cast<std::uint32_t>(decimalNumber(args[2])));
            break;
        }
        // Reached for dates and minutes only, after the kind has been stored. The action and the
        // privilege are handed on as the lookups gave them, recognised or not.
        addExpiryAction(rec, expiryActionFromWord(args[3]), privilegeFromName(args[4]));
        return true;
    });
}

// Year first; every part is stored cut to its bit field, unchecked.
int ZRN_SetLastCallDate(const MacroArgs& args, MacroResult& result) {
    return set<7>(args, result, [&](EditorState& state, std::size_t i) {
        // The low 16 bits decide every field, and keep the year arithmetic from overflowing.
        auto part = [&](std::size_t k) { return int(decimalNumber(args[k]) & 0xFFFF); };
        PackedStamp stamp;
        // The macro gives year, month, day, but setStampDate is passed them in the opposite order,
        // hence 3, 2, 1; the time parts keep their order. The mask makes every part 0 to 65535:
        // 67530 counts as 1994 and -1 as 65535.
        setStampDate(stamp.date, part(3), part(2), part(1));
        setStampTime(stamp.time, part(4), part(5), part(6));
        state.record(i).setStamp(field::lastCall, stamp);
        return true;
    });
}

} // namespace zarn::macro
