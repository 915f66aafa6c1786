#include "StderrOperator.h"

#include <cstdio>

namespace zarn {
namespace {

QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

} // namespace

void warn(const QString& text) {
    std::fprintf(stderr, "zarnpm-run: %s\n", oneLine(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

void StderrOperator::showMessage(MessageIcon, const QString& title, const QString& text) {
    warn(title + QStringLiteral(": ") + text);
}

void StderrOperator::warn(const QString& text) {
    zarn::warn(text);
}

Answer StderrOperator::ask(MessageIcon, const QString& title, const QString& text,
                           bool withCancel) {
    const Answer answer = withCancel ? Answer::Cancel : Answer::No;
    warn(title + QStringLiteral(": ") + text +
         (withCancel ? QStringLiteral(" [answered Cancel]") : QStringLiteral(" [answered No]")));
    return answer;
}

} // namespace zarn
