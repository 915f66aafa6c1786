/*
 * Fills a dialog with product texts and a picture that changes on a timer. The constructor loads
 * all four pixmaps up front, so a tick only moves the counter and sets the next one.
 */
#include "app/ProductInfoDialog.h"

#include "app/HelpDesk.h"

#include "ui_ProductInfoDialog.h"

namespace zarn {

ProductInfoDialog::ProductInfoDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProductInfoDialog>()) {
    m_ui->setupUi(this);
    QFont heading(QStringLiteral("Times"), 18, QFont::Bold, true);
    heading.setStyleHint(QFont::Serif);
    m_ui->productLine->setFont(heading);
    m_ui->editionLine->setFont(heading);
    m_ui->noticeLine->setText(QStringLiteral(ZARN_NOTICE));
    m_ui->okButton->setIcon(QIcon(QStringLiteral(":/icons/601.png")));
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    // The picture shown first, then the three others in turn.
    const int ids[4] = {600, 622, 623, 624};
    for (int i = 0; i < 4; ++i)
        m_frames[std::size_t(i)] = QPixmap(QStringLiteral(":/icons/%1.png").arg(ids[i]));
    m_ui->picture->setPixmap(m_frames[0]);
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &ProductInfoDialog::advance);
    m_timer.start();
    installDialogHelp(this);
}

// Defined here because deleting the Ui object through its unique_ptr needs the complete type.
ProductInfoDialog::~ProductInfoDialog() = default;

void ProductInfoDialog::advance() {
    ++m_counter;
    // The remainder wraps the cycle: counter 5 gives frame 1, icon 622.
    m_ui->picture->setPixmap(m_frames[std::size_t(m_counter % 4)]);
}

} // namespace zarn
