#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace zarn {

// The text of an output pane: lines ended by line feeds, tabs set every eight columns. A text
// that ends with a line feed has an empty last line.
class OutputText {
public:
    OutputText() { m_starts.push_back(0); }

    void append(QStringView text);
    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    QStringView line(qsizetype i) const;
    // The widest line, in characters.
    qsizetype width() const { return m_width; }
    QString toPlainText() const { return m_text; }

private:
    QString m_text;
    std::vector<qsizetype> m_starts; // where each line begins in m_text
    qsizetype m_width = 0;
};

// A read-only, fixed-pitch pane with both scroll bars, built for output of any length: it
// keeps the text as lines and paints only those in view. Lines are selected with the mouse
// (Ctrl+A all of them) and copied with Ctrl+C.
class MacroOutputPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MacroOutputPane(QWidget* parent = nullptr);

    // Adds text at the end and scrolls to it.
    void append(QStringView text);
    void clear();
    const std::shared_ptr<OutputText>& text() const { return m_text; }
    void setText(std::shared_ptr<OutputText> text);

    qsizetype lineCount() const { return m_text->lineCount(); }
    QString line(qsizetype i) const { return m_text->line(i).toString(); }
    QString toPlainText() const { return m_text->toPlainText(); }
    QString selectedText() const;
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void updateScrollBars();
    void scrollToEnd();
    qsizetype lineAt(int y) const;
    int lineHeight() const;

    std::shared_ptr<OutputText> m_text;
    qsizetype m_anchor = -1; // selected lines: from m_anchor to m_cursor
    qsizetype m_cursor = -1;
};

} // namespace zarn
