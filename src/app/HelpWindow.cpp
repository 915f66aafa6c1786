#include "app/HelpWindow.h"

#include "app/HelpLibrary.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zarn {
namespace {

constexpr int kIndexPanel = -1;

} // namespace

HelpWindow::HelpWindow(const HelpLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Window), m_library(library), m_browser(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Zarn/PM Professional Online Help"));
    setObjectName(QStringLiteral("helpWindow"));
    resize(560, 460);
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::navigate);

    auto* indexButton = new QPushButton(QStringLiteral("&Index"), this);
    auto* backButton = new QPushButton(QStringLiteral("&Back"), this);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    connect(indexButton, &QPushButton::clicked, this, &HelpWindow::showIndex);
    connect(backButton, &QPushButton::clicked, this, &HelpWindow::back);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(indexButton);
    buttons->addWidget(backButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);
}

void HelpWindow::showPanel(int panel) {
    m_history.clear();
    display(panel);
}

void HelpWindow::back() {
    if (m_history.empty())
        return;
    const int previous = m_history.back();
    m_history.pop_back();
    display(previous);
}

void HelpWindow::display(int panel) {
    if (panel == kIndexPanel) {
        showIndexPage();
        return;
    }
    const HelpLibrary::Panel* p = m_library.panel(panel);
    m_current = panel;
    if (!p) {
        m_browser->setHtml(QStringLiteral("<h2>Help</h2><p>There is no help for this item "
                                          "(panel %1).</p><p><a href=\"panel:index\">Help "
                                          "index</a></p>")
                               .arg(panel));
        return;
    }
    m_browser->setHtml(QStringLiteral("<h2>%1</h2>%2").arg(p->title.toHtmlEscaped(), p->body));
}

void HelpWindow::showIndex() {
    m_history.clear();
    showIndexPage();
}

void HelpWindow::showIndexPage() {
    m_current = kIndexPanel;
    QString html = QStringLiteral("<h2>Help index</h2><ul>");
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [number, panel] : m_library.panels())
        entries.emplace_back(panel.title, number);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [title, number] : entries)
        html += QStringLiteral("<li><a href=\"panel:%1\">%2</a></li>")
                    .arg(number)
                    .arg(title.toHtmlEscaped());
    html += QStringLiteral("</ul>");
    m_browser->setHtml(html);
}

QString HelpWindow::currentText() const {
    return m_browser->toPlainText();
}

void HelpWindow::navigate(const QUrl& url) {
    if (url.scheme() != u"panel")
        return;
    const QString target = url.path();
    bool ok = false;
    const int panel = target == u"index" ? kIndexPanel : target.toInt(&ok);
    if (target != u"index" && !ok)
        return;
    m_history.push_back(m_current);
    display(panel);
}

} // namespace zarn
