#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace quelto::ui {

// The texts of a confirmation that asks before something that cannot be undone.
struct Confirmation {
    QString title;         // also the alert's text: window managers often hide the title
    QString message;       // the informative text below it
    QString confirmTitle;  // the destructive button
    QString cancelTitle;   // the cancel button; also Escape and Return
    QMessageBox::Icon icon = QMessageBox::Warning;
};

// Sets `box`'s informative text to be shown as written. Qt reads that text as rich text when it
// looks like markup, and opens its links: a track title, a path or a feed's text must never
// turn into formatting or a link.
void setPlainInformativeText(QMessageBox* box, const QString& text);

// The alert, built but not shown: the destructive and the cancel button, cancel as the default
// and the escape button, `onConfirm` run when the destructive one is chosen. It deletes itself
// when it closes.
QMessageBox* makeConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm);

// Opens the alert without blocking: window-modal over `parent`'s window, or application-modal
// without a parent. `onConfirm` runs when the destructive button is chosen; any other answer
// runs nothing. The alert deletes itself when it closes.
QMessageBox* openConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm);

}  // namespace quelto::ui
