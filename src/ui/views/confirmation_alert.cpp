#include "ui/views/confirmation_alert.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace quelto::ui {

void setPlainInformativeText(QMessageBox* box, const QString& text)
{
    box->setInformativeText(text);
    // QMessageBox::setTextFormat reaches only the main text; its informative label is its own.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
    }
}

namespace {

// The width a confirmation's message wraps at: a readable paragraph, not a narrow column.
constexpr double kMessageWidth = 380.0;

// QMessageBox gives a word-wrapped informative text only its narrowest width, so a message of a
// few lines runs down a column a few words wide. The label gets the width of its longest line,
// at most a paragraph's width.
void widenInformativeText(QMessageBox* box)
{
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (label == nullptr) {
        return;
    }
    // QLabel wraps with whole-pixel metrics: measure both ways and take the wider, with a pixel
    // to spare, so a line that fits by a fraction of a pixel is not wrapped.
    const QFontMetricsF metrics(label->font());
    const QFontMetrics wholeMetrics(label->font());
    double widest = 0.0;
    for (const QString& line : label->text().split(u'\n')) {
        widest = std::max({widest, metrics.horizontalAdvance(line),
                           static_cast<double>(wholeMetrics.boundingRect(line).width())});
    }
    label->setMinimumWidth(static_cast<int>(std::ceil(std::min(widest + 1.0, kMessageWidth))));
}

}  // namespace

QMessageBox* makeConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(confirmation.icon);
    box->setWindowTitle(confirmation.title);
    box->setText(confirmation.title);
    setPlainInformativeText(box, confirmation.message);
    box->setTextFormat(Qt::PlainText);
    widenInformativeText(box);
    QPushButton* confirm = box->addButton(confirmation.confirmTitle, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(confirmation.cancelTitle, QMessageBox::RejectRole);
    // Nothing is lost by a reflexive Return or Escape.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
                         if (clicked == confirm && onConfirm) {
                             onConfirm();
                         }
                     });
    return box;
}

QMessageBox* openConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm)
{
    QMessageBox* box = makeConfirmation(parent, confirmation, std::move(onConfirm));
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}

}  // namespace quelto::ui
