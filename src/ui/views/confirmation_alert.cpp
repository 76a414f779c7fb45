#include "ui/views/confirmation_alert.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "ui/tool_tip_text.h"

namespace quelto::ui {

namespace {

constexpr int kAlertFieldGap = 7;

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
    label->setMinimumWidth(static_cast<int>(std::ceil(std::min(widest + 1.0, kAlertMessageWidth))));
}

// Gives an alert's field the focus whenever the alert shows: a message box gives it to the
// default button, and the user's typing would land there (a space would press it).
class FocusOnShow final : public QObject {
public:
    explicit FocusOnShow(QWidget* field) : QObject(field), m_field(field) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            m_field->setFocus();
        }
        return false;
    }

private:
    QWidget* m_field;
};

QFont labelFont(QMessageBox* box, const QString& objectName)
{
    const auto* label = box->findChild<QLabel*>(objectName);
    return label != nullptr ? label->font() : box->font();
}

}  // namespace

QString elideLongWords(const QFont& font, const QString& text, double width)
{
    const QFontMetricsF metrics(font);
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool blank = text.at(start).isSpace();
        while (end < text.size() && text.at(end).isSpace() == blank) {
            ++end;
        }
        const QString run = text.mid(start, end - start);
        result += !blank && metrics.horizontalAdvance(run) > width
                      ? metrics.elidedText(run, Qt::ElideMiddle, width)
                      : run;
        start = end;
    }
    return result;
}

QString fitTitleAroundName(const QFont& font, const QString& title, const QString& name,
                           double width)
{
    const QFontMetricsF metrics(font);
    const qsizetype at = name.isEmpty() ? -1 : title.lastIndexOf(name);
    if (at < 0 || metrics.horizontalAdvance(title) <= width) {
        return title;
    }
    const QString before = title.left(at);
    const QString after = title.mid(at + name.size());
    const double room = std::max(0.0, width - metrics.horizontalAdvance(before + after));
    return before + metrics.elidedText(name, Qt::ElideMiddle, room) + after;
}

void setAlertTitle(QMessageBox* box, const QString& title, const QString& name)
{
    const QFont font = labelFont(box, QStringLiteral("qt_msgbox_label"));
    const QString shown =
        elideLongWords(font, fitTitleAroundName(font, title, name, kAlertTitleWidth), kAlertTitleWidth);
    box->setWindowTitle(shown);
    box->setText(shown);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setToolTip(shown != title ? plainToolTip(title) : QString());
        label->setMinimumWidth(static_cast<int>(kAlertLeastTextWidth));
    }
}

void setPlainInformativeText(QMessageBox* box, const QString& text)
{
    box->setInformativeText(
        elideLongWords(labelFont(box, QStringLiteral("qt_msgbox_informativelabel")), text,
                       kAlertMessageWidth));
    // QMessageBox::setTextFormat reaches only the main text; its informative label is its own.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
    }
    widenInformativeText(box);
}

void setWholeInformativeText(QMessageBox* box, const QString& text)
{
    box->setInformativeText(text);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        // A path breaks after its slashes, so the label wraps it at the message's width.
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    widenInformativeText(box);
}

QMessageBox* makeConfirmation(QWidget* parent, const Confirmation& confirmation,
                              std::function<void()> onConfirm)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(confirmation.icon);
    box->setTextFormat(Qt::PlainText);
    setAlertTitle(box, confirmation.title, confirmation.name);
    setPlainInformativeText(box, confirmation.message);
    QPushButton* confirm = box->addButton(confirmation.confirmTitle, confirmation.confirmRole);
    QPushButton* cancel = box->addButton(confirmation.cancelTitle, QMessageBox::RejectRole);
    // Nothing is lost by a reflexive Return or Escape, unless the button only applies what the
    // user prepared.
    box->setDefaultButton(confirmation.confirmRole == QMessageBox::AcceptRole ? confirm : cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
                         if (clicked == confirm && onConfirm) {
                             onConfirm();
                         }
                     });
    return box;
}

QMessageBox* makeNotice(QWidget* parent, const Notice& notice)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(notice.icon);
    box->setTextFormat(Qt::PlainText);
    setAlertTitle(box, notice.title);
    if (notice.wholeMessage) {
        setWholeInformativeText(box, notice.message);
    } else {
        setPlainInformativeText(box, notice.message);
    }
    QPushButton* button = box->addButton(notice.buttonTitle, QMessageBox::AcceptRole);
    box->setDefaultButton(button);
    box->setEscapeButton(button);
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

QMessageBox* openNotice(QWidget* parent, const Notice& notice)
{
    QMessageBox* box = makeNotice(parent, notice);
    box->open();
    return box;
}

void addAlertField(QMessageBox* box, QWidget* field)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* buttons = box->findChild<QDialogButtonBox*>();
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const int buttonsAt = grid != nullptr && buttons != nullptr ? grid->indexOf(buttons) : -1;
    const int textAt = grid != nullptr && text != nullptr ? grid->indexOf(text) : -1;
    Q_ASSERT_X(buttonsAt >= 0 && textAt >= 0, "addAlertField", "the message box is laid out otherwise");
    if (buttonsAt < 0 || textAt < 0) {
        return;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(buttonsAt, &row, &column, &rowSpan, &columnSpan);
    int textRow = 0;
    int textColumn = 0;
    int textRowSpan = 0;
    int textColumnSpan = 0;
    grid->getItemPosition(textAt, &textRow, &textColumn, &textRowSpan, &textColumnSpan);
    grid->removeWidget(buttons);
    field->setParent(box);
    // A name or a word typed here has a message's room, whatever the texts above it.
    field->setMinimumWidth(static_cast<int>(kAlertMessageWidth));
    grid->addWidget(field, row, textColumn);
    // The same gap as between a message box's check box and its buttons.
    grid->addItem(new QSpacerItem(1, kAlertFieldGap, QSizePolicy::Fixed, QSizePolicy::Fixed), row + 1, 0);
    grid->addWidget(buttons, row + 2, column, 1, columnSpan);
    box->installEventFilter(new FocusOnShow(field));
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
