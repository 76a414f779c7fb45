#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace quelto::ui {

// The texts of a confirmation that asks before something that cannot be undone.
struct Confirmation {
    QString title;         // also the alert's text: window managers often hide the title
    QString message;       // the informative text below it
    QString confirmTitle;  // the confirming button
    QString cancelTitle;   // the cancel button; also Escape
    QMessageBox::Icon icon = QMessageBox::Warning;
    // Outside text that `title` quotes (a folder, curve or label name). When the title would
    // not fit the alert, this part is cut in its middle, so the words around it, the closing
    // quote and the question mark stay; the whole title is the text's tooltip then.
    QString name = {};
    // DestructiveRole: the confirming button destroys something and Cancel is the default
    // (Return cancels). AcceptRole: it only applies changes the user prepared and is the default.
    QMessageBox::ButtonRole confirmRole = QMessageBox::DestructiveRole;
};

// The texts of an alert that tells the user something and asks nothing back.
struct Notice {
    QString title;        // also the alert's text: window managers often hide the title
    QString message;      // the informative text below it; none when empty
    QString buttonTitle;  // its one button, which Return and Escape answer too
    QMessageBox::Icon icon = QMessageBox::Warning;
    // A message that carries something to act on (a path to open by hand) is shown whole and
    // selectable (setWholeInformativeText), not with its overlong runs cut.
    bool wholeMessage = false;
};

// How wide an alert's title and message lines may run, in pixels.
inline constexpr double kAlertTitleWidth = 380.0;
inline constexpr double kAlertMessageWidth = 380.0;
// The least width of an alert's texts: a short title and message do not make a narrow alert.
inline constexpr double kAlertLeastTextWidth = 260.0;

// `text` with every run without white space that is wider than `width` cut in its middle: a
// path or a name without blanks cannot wrap, and would run past the alert's edge.
QString elideLongWords(const QFont& font, const QString& text, double width);

// `title` whose last occurrence of `name` is cut in its middle so that the whole title fits
// `width` on one line; unchanged when it fits or does not hold `name`.
QString fitTitleAroundName(const QFont& font, const QString& title, const QString& name,
                           double width);

// Sets `box`'s title and main text to `title`, fitted to the alert's width (`name` cut in its
// middle when given, any other overlong word too), with the whole title as the tooltip when
// anything was cut. The texts get kAlertLeastTextWidth at the least.
void setAlertTitle(QMessageBox* box, const QString& title, const QString& name = {});

// Sets `box`'s informative text to be shown as written. Qt reads that text as rich text when it
// looks like markup, and opens its links: a track title, a path or a feed's text must never
// turn into formatting or a link. A run without blanks wider than the message (a folder name)
// is cut in its middle, and the text wraps at a paragraph's width, not in a narrow column.
void setPlainInformativeText(QMessageBox* box, const QString& text);

// Sets `box`'s informative text to be shown as written and whole, for a text that carries
// something to act on (a path to open by hand): a long path wraps at a paragraph's width instead
// of being cut, and the text can be selected and copied.
void setWholeInformativeText(QMessageBox* box, const QString& text);

// The alert, built but not shown: the confirming and the cancel button, cancel as the escape
// button (and the default unless the confirming button accepts), `onConfirm` run when the
// confirming one is chosen. It deletes itself when it closes.
QMessageBox* makeConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm);

// The alert that tells `notice`, built but not shown: window-modal over `parent`'s window
// (application-modal without a parent), deleted when it closes.
QMessageBox* makeNotice(QWidget* parent, const Notice& notice);

// makeNotice(), opened without blocking.
QMessageBox* openNotice(QWidget* parent, const Notice& notice);

// Puts `field` (a text field the alert asks to fill in) into `box` under its message, above its
// buttons, in the column of its texts, as wide as a message's paragraph; the field has the focus
// whenever the box shows. Call it once the box's texts and icon are set: setting them again lays
// the box out anew without the field.
void addAlertField(QMessageBox* box, QWidget* field);

// Opens the alert without blocking: window-modal over `parent`'s window, or application-modal
// without a parent. `onConfirm` runs when the destructive button is chosen; any other answer
// runs nothing. The alert deletes itself when it closes.
QMessageBox* openConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm);

}  // namespace quelto::ui
