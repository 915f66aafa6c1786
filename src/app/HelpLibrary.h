#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace zarn {

// The program's help library (ZARNPM.HLP): panels by number, each with a title and an HTML body.
//
// The file is UTF-8 text. A line ":panel NUMBER TITLE" starts a panel; the lines up to the next
// such line are its body. Lines starting with ".*" are comments.
class HelpLibrary {
public:
    struct Panel {
        QString title;
        QString body;
    };

    // False when the file cannot be read or holds no panel.
    bool load(const QString& path);
    bool parse(const QString& text);

    bool isEmpty() const { return m_panels.empty(); }
    const Panel* panel(int number) const;
    const std::map<int, Panel>& panels() const { return m_panels; }

private:
    std::map<int, Panel> m_panels;
};

// Where the help library is looked for, in this order: beside the program, in the installed
// data directory (`dataFromProgram`, relative to the program's directory, as "../share/zarnpm"),
// and in the start directory.
QStringList helpLibraryCandidates(const QString& programDirectory, const QString& dataFromProgram,
                                  const QString& startDirectory);

// Panel numbers the program asks for.
namespace help {
inline constexpr int kUsingHelp = 0;     // how to use the help window
inline constexpr int kMainWindow = 3000; // general help of the main window

// The panel of a main-window menu item (by its menu id), or nothing.
std::optional<int> menuItemPanel(int menuId);
} // namespace help

} // namespace zarn
