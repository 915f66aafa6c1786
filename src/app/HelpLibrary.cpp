#include "app/HelpLibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zarn {

QStringList helpLibraryCandidates(const QString& programDirectory, const QString& dataFromProgram,
                                  const QString& startDirectory) {
    const QString name = QStringLiteral("ZARNPM.HLP");
    const QDir program(programDirectory);
    return {program.filePath(name),
            QDir::cleanPath(program.filePath(dataFromProgram + u'/' + name)),
            QDir(startDirectory).filePath(name)};
}

bool HelpLibrary::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    return parse(QString::fromUtf8(file.readAll()));
}

bool HelpLibrary::parse(const QString& text) {
    static const QRegularExpression header(QStringLiteral("^:panel\\s+(\\d+)\\s*(.*)$"));
    m_panels.clear();
    Panel* current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u".*"))
            continue;
        const QRegularExpressionMatch m = header.match(line);
        if (m.hasMatch()) {
            current = &m_panels[m.captured(1).toInt()];
            current->title = m.captured(2).trimmed();
            current->body.clear();
            continue;
        }
        if (current)
            current->body += line + u'\n';
    }
    return !m_panels.empty();
}

const HelpLibrary::Panel* HelpLibrary::panel(int number) const {
    const auto it = m_panels.find(number);
    return it == m_panels.end() ? nullptr : &it->second;
}

std::optional<int> help::menuItemPanel(int menuId) {
    // The main frame's help subtable: menu ids to panels.
    static const std::map<int, int> table{
        {200, 2100}, {205, 2105}, {206, 2106}, {201, 2101}, {202, 2102},
        {203, 2103}, {204, 2104}, {300, 2200}, {303, 2203}, {301, 2201},
        {304, 2204}, {305, 2205}, {302, 2202}, {400, 2300}, {401, 2301},
        {207, 2107}, {250, 2250}, {251, 2251}, {252, 2252}, {253, 2253}, {254, 2254},
        {306, 2206},
    };
    const auto it = table.find(menuId);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

} // namespace zarn
