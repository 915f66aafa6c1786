/*
 * An application-wide event filter catches the Show event of a message box and widens the box
 * through an invisible spacer in its grid layout. The spacer's address stays on the box as a
 * property, so a repeated show resizes it instead of adding another.
 */
#include "app/MessageBoxTitles.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace zarn {
namespace {

constexpr char kSpacerProperty[] = "titleSpacer";

class TitleFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the box's own show handling, which fixes its size from its layout.
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                fitToTitle(box);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int titleBarWidthFor(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Title bar buttons are about as wide as the bar is high.
    const int button = metrics.height() + 10;
    // With a font height of 16 a button counts 26, so 128 pixels join the text width.
    return metrics.horizontalAdvance(title) + 4 * button + 24;
}

void fitToTitle(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    const int width = titleBarWidthFor(box->windowTitle());
    auto* spacer = reinterpret_cast<QSpacerItem*>(box->property(kSpacerProperty).value<quintptr>());
    if (!spacer) {
        spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        // Spanning all columns at zero height, it only sets a minimum width; the layout owns it
        // from here.
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
        box->setProperty(kSpacerProperty, QVariant::fromValue(quintptr(spacer)));
    } else {
        spacer->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // changeSize alone does not make the layout drop its cached sizes.
    grid->invalidate();
}

void fitMessageBoxesToTitles() {
    static QPointer<TitleFitter> fitter;
    // The QPointer clears when qApp deletes its child, so a later application gets its own filter.
    if (fitter || !qApp)
        return;
    fitter = new TitleFitter(qApp);
    qApp->installEventFilter(fitter);
}

} // namespace zarn
