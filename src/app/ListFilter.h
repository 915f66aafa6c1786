#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace zarn {

// The words typed into the list's filter line. A row is shown when each word is part of one of
// its texts, in any letter case; accents count as typed ("é" finds "É" and "é", not "e").
//
// Words and texts are compared case folded and in UTF-8, in which a word is part of a text
// exactly when its characters are part of the text's.
class ListFilter {
public:
    ListFilter() = default;
    explicit ListFilter(const QString& text);

    bool isEmpty() const { return m_words.empty(); }
    // Folds a row's texts into the form `matches` takes; the texts are kept apart, so that no
    // word is found across two of them. The user list's rows carry theirs made from the code
    // page's bytes (UserRows::filterText), which gives the same.
    static QByteArray haystack(const QStringList& texts);
    bool matches(QByteArrayView haystack) const;
    // Whether every row this filter shows is also shown by `wider`: then only the rows `wider`
    // shows need to be looked at again.
    bool narrows(const ListFilter& wider) const;

    friend bool operator==(const ListFilter&, const ListFilter&) = default;

private:
    std::vector<QByteArray> m_words;
};

} // namespace zarn
