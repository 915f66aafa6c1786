/*
 * Turns the messages and questions of a run into prefixed lines on standard error. The operator's
 * lines go through say(), which writes at once or, while holding, queues them until release()
 * prints or discard() drops them. Failed writes set a file-wide flag that standardErrorFailed()
 * reports.
 */
#include "StderrOperator.h"

#include "config/LocaleText.h"

#include <cstdio>

namespace zarn {
namespace {

bool g_stderrFailed = false;

QString oneLine(QString text) {
    // A closing line break becomes a blank that trimmed() removes: "a\nb\n" gives "a b".
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

} // namespace

void warn(const QString& text) {
    const QByteArray line = toLocaleText(QStringLiteral("zarnpm-run: ") + oneLine(text) + '\n');
    if (std::fputs(line.constData(), stderr) < 0 || std::fflush(stderr) != 0)
        g_stderrFailed = true;
}

bool standardErrorFailed() {
    return g_stderrFailed || std::ferror(stderr);
}

void StderrOperator::say(const QString& line) {
    if (m_holding)
        m_held << line;
    else
        zarn::warn(line);
}

void StderrOperator::release() {
    m_holding = false;
    // m_held is emptied before the first write, so a second release() finds nothing to repeat.
    for (const QString& line : std::exchange(m_held, {}))
        zarn::warn(line);
}

void StderrOperator::discard() {
    m_holding = false;
    m_held.clear();
}

void StderrOperator::showMessage(MessageIcon, const QString& title, const QString& text) {
    say(title + QStringLiteral(": ") + text);
}

void StderrOperator::warn(const QString& text) {
    say(text);
}

Answer StderrOperator::ask(MessageIcon, const QString& title, const QString& text,
                           bool withCancel) {
    const Answer answer = withCancel ? Answer::Cancel : Answer::No;
    say(title + QStringLiteral(": ") + text +
        (withCancel ? QStringLiteral(" [answered Cancel]") : QStringLiteral(" [answered No]")));
    return answer;
}

} // namespace zarn
