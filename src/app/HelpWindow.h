#pragma once

#include <QWidget>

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
    int currentPanel() const { return m_current; }
    QString currentText() const;

private:
    void navigate(const QUrl& url);

    const HelpLibrary& m_library;
    QTextBrowser* m_browser;
    int m_current = -1;
};

} // namespace zarn
