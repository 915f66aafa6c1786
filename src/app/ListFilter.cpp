#include "app/ListFilter.h"

#include <QStringList>

#include <cstring>

namespace zarn {

ListFilter::ListFilter(const QString& text) {
    for (const QString& word : text.simplified().split(u' ', Qt::SkipEmptyParts))
        m_words.push_back(word.toCaseFolded().toUtf8());
}

QByteArray ListFilter::haystack(const QStringList& texts) {
    return texts.join(u'\n').toCaseFolded().toUtf8();
}

bool ListFilter::matches(QByteArrayView haystack) const {
    for (const QByteArray& word : m_words) {
        if (!::memmem(haystack.data(), std::size_t(haystack.size()), word.constData(),
                      std::size_t(word.size())))
            return false;
    }
    return true;
}

bool ListFilter::narrows(const ListFilter& wider) const {
    for (const QByteArray& old : wider.m_words) {
        bool kept = false;
        for (const QByteArray& word : m_words)
            kept = kept || word.contains(old);
        if (!kept)
            return false;
    }
    return true;
}

} // namespace zarn
