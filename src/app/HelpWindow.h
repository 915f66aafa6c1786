#pragma once

#include <QWidget>

#include <vector>

class QTextBrowser;

namespace zarn {

class HelpLibrary;

// Shows one help panel at a time; links between panels are "panel:NUMBER".
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const HelpLibrary& library, QWidget* parent = nullptr);

    void showPanel(int panel);
    void showIndex();
    // Follows a link of the shown panel ("panel:NUMBER" or "panel:index").
    void followLink(const QUrl& url) { navigate(url); }
    int currentPanel() const { return m_current; }
    QString currentText() const;

    // Back to the panel shown before the last link was followed.
    void back();

private:
    void navigate(const QUrl& url);
    void display(int panel);
    void showIndexPage();

    const HelpLibrary& m_library;
    QTextBrowser* m_browser;
    int m_current = -1;
    std::vector<int> m_history;
};

} // namespace zarn
