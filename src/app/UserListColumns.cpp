/*
 * Works out how wide a column must be without looking at the rows. The column gives a few sample
 * texts, the view's style measures each as a cell, and the widest sample or the heading decides.
 * The samples depend on field widths and formats alone, so the result changes only with the view's
 * font, style and settings.
 */
#include "app/UserListColumns.h"

#include "app/UserTableModel.h"
#include "edit/EditorState.h"
#include "userfile/Cp437.h"
#include "userfile/Dates.h"
#include "userfile/UserRecord.h"
#include "userfile/Vocabulary.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace zarn {
namespace {

// A text of `length` capitals: wider than most names of that length, which mix in small
// letters and spaces.
QString capitals(int length) {
    QString text;
    // Starts again at A after Z: 28 characters end in "AB".
    for (int i = 0; i < length; ++i)
        text += QChar(u'A' + i % 26);
    return text;
}

// User numbers and calls have at most five digits (a user file holds at most 65,535 users,
// the calls field is 16 bits); "0" is as wide as any digit.
QString fiveDigits() {
    return QStringLiteral("00000");
}

// One less than the field's width: a field of width 26 counts as 25 characters.
int characters(TextField f) {
    return f.width - 1;
}

} // namespace

QStringList widestColumnSamples(int column) {
    switch (column) {
    case UserTableModel::Number:
    case UserTableModel::Calls:
        return {fiveDigits()};
    case UserTableModel::Del:
        return {cp437::toUnicode(QByteArrayView(DEL_MARK))};
    case UserTableModel::RealName:
        return {capitals(characters(field::name))};
    case UserTableModel::Alias:
        return {capitals(characters(field::alias))};
    case UserTableModel::Phone:
        return {capitals(characters(field::phone))};
    case UserTableModel::Location:
        return {capitals(characters(field::location))};
    case UserTableModel::Priv: {
        QStringList labels;
        // One sample for each privilege, with all key bits set: in a proportional font the longest
        // label need not be the widest, so all are measured.
        for (const auto& privilege : PrivilegeTable)
            labels << QString::fromLatin1(formatPrivKeysLabel(privilege.value, ~KeySet(0)));
        return labels;
    }
    case UserTableModel::LastCallDate: {
        std::uint16_t real = 0, impossible = 0;
        setStampDate(real, 28, 12, 2088);
        // The highest day, month and year that 5, 4 and 7 bits can hold (2107 is 1980 + 127): a
        // damaged stamp can show such a date, and it must fit too.
        setStampDate(impossible, 31, 15, 2107);
        return {UserTableModel::dateText(real), UserTableModel::dateText(impossible)};
    }
    case UserTableModel::LastCallTime: {
        std::uint16_t real = 0, impossible = 0;
        setStampTime(real, 23, 58, 58);
        setStampTime(impossible, 31, 63, 31);
        return {UserTableModel::timeText(real), UserTableModel::timeText(impossible)};
    }
    default:
        // No samples: the heading alone sets the width.
        return {};
    }
}

int columnWidthFor(const QTableView* view, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.textElideMode = view->textElideMode();
    const QStyle* style = view->style();
    // The style adds its own cell margins; the size passed in is empty because the text is
    // measured from the option.
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view);
    const int grid = view->showGrid() ? 1 : 0;
    return size.width() + grid;
}

int naturalColumnWidth(const QTableView* view, int column) {
    int width = 0;
    for (const QString& sample : widestColumnSamples(column))
        width = qMax(width, columnWidthFor(view, sample));
    const QHeaderView* header = view->horizontalHeader();
    // A pane hides the columns that belong to the other one, and a hidden heading has no say in
    // the width.
    if (!header->isSectionHidden(column))
        width = qMax(width, header->sectionSizeHint(column));
    return width;
}

} // namespace zarn
