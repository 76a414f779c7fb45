#include "ui/views/confirmation_alert.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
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

QLabel* titleLabel(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

QLabel* messageLabel(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

// `name`, cut in its middle so that `before`, it and `after` together fit `width`.
QString cutBetween(const QFontMetricsF& metrics, const QString& before, const QString& name,
                   const QString& after, double width)
{
    double room = width - metrics.horizontalAdvance(before + after);
    QString cut = metrics.elidedText(name, Qt::ElideMiddle, std::max(0.0, room));
    // The parts measured apart may kern otherwise than together.
    while (room > 0.0 && metrics.horizontalAdvance(before + cut + after) > width) {
        room -= 1.0;
        cut = metrics.elidedText(name, Qt::ElideMiddle, std::max(0.0, room));
    }
    return cut;
}

// A title as one line `width` wide: the name cut first, then any other overlong word, and a
// title that still runs over cut at its end.
QString fitTitleLine(const QFont& font, const QString& title, const QString& name, double width)
{
    const QString shown = elideLongWords(font, fitTitleAroundName(font, title, name, width), width);
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(shown) > width ? metrics.elidedText(shown, Qt::ElideRight, width)
                                                    : shown;
}

// Keeps a label of an alert showing its whole text fitted to the width the alert's layout gives
// the label, whenever that width or the font changes, with the whole text as the tooltip when
// anything is cut. What the alert asked for is a wish: a wider message or field widens the
// label, and a title cut to a guessed width would either waste that room or run past the edge.
class FittedText final : public QObject {
public:
    enum class Lines { One, Paragraph };

    FittedText(QLabel* label, Lines lines) : QObject(label), m_label(label), m_lines(lines)
    {
        setObjectName(kObjectName);
        label->installEventFilter(this);
    }

    // The label's fitter, made on first use.
    static FittedText* of(QLabel* label, Lines lines)
    {
        auto* fitter = dynamic_cast<FittedText*>(
            label->findChild<QObject*>(kObjectName, Qt::FindDirectChildrenOnly));
        return fitter != nullptr ? fitter : new FittedText(label, lines);
    }

    // Shows `text` fitted to `width`, and from then on to the label's own width as laid out.
    void setText(const QString& text, const QString& name, double width)
    {
        m_text = text;
        m_name = name;
        show(width);
    }

    // Fits the text to the label's width now, when the label is laid out on the screen.
    void refit()
    {
        if (m_label->isVisible()) {
            show(labelWidth());
        }
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            refit();
        }
        return false;
    }

private:
    static constexpr QLatin1StringView kObjectName{"qt_alert_text_fitter"};

    double labelWidth() const
    {
        return std::max(0, m_label->contentsRect().width() - 2 * m_label->margin());
    }

    void show(double width)
    {
        const QFont& font = m_label->font();
        const QString shown = m_lines == Lines::One ? fitTitleLine(font, m_text, m_name, width)
                                                    : fitParagraphAroundName(font, m_text, m_name, width);
        m_label->setText(shown);
        m_label->setToolTip(shown != m_text ? plainToolTip(m_text) : QString());
    }

    QLabel* m_label;
    Lines m_lines;
    QString m_text;
    QString m_name;
};

// The Return key of a confirmation that wants a word typed first: it presses the confirming
// button once the word is there and does nothing before; the confirming button shows as the
// default exactly then. Escape, and a button that has the focus, work as ever.
class ArmedReturn final : public QObject {
public:
    ArmedReturn(QMessageBox* box, QLineEdit* field, QPushButton* confirm,
                std::function<bool(const QString&)> armed)
        : QObject(box), m_box(box), m_field(field), m_confirm(confirm), m_armed(std::move(armed))
    {
        box->installEventFilter(this);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, &ArmedReturn::showDefault);
        showDefault();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && event->type() == QEvent::FocusIn) {
            // A push button that lost the focus hands the default back to the dialog's own.
            showDefault();
        } else if (watched == m_box && event->type() == QEvent::KeyPress) {
            // The field passes Return on to the alert; a focused button takes it itself.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = key->modifiers() == Qt::NoModifier ||
                               (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                if (isArmed()) {
                    m_confirm->click();
                }
                return true;
            }
        }
        return false;
    }

private:
    bool isArmed() const { return m_armed(m_field->text()); }

    void showDefault()
    {
        const bool armed = isArmed();
        for (QPushButton* button : m_box->findChildren<QPushButton*>()) {
            button->setDefault(armed && button == m_confirm);
        }
    }

    QMessageBox* m_box;
    QLineEdit* m_field;
    QPushButton* m_confirm;
    std::function<bool(const QString&)> m_armed;
};

struct BuiltConfirmation {
    QMessageBox* box;
    QPushButton* confirm;
    QPushButton* cancel;
};

// The confirmation's alert without a default button.
BuiltConfirmation buildConfirmation(QWidget* parent, const Confirmation& confirmation,
                                    std::function<void()> onConfirm)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(confirmation.icon);
    box->setTextFormat(Qt::PlainText);
    setAlertTitle(box, confirmation.title, confirmation.name);
    setPlainInformativeText(box, confirmation.message, confirmation.name);
    QPushButton* confirm = box->addButton(confirmation.confirmTitle, confirmation.confirmRole);
    QPushButton* cancel = box->addButton(confirmation.cancelTitle, QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
                         if (clicked == confirm && onConfirm) {
                             onConfirm();
                         }
                     });
    return {box, confirm, cancel};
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
    return before + cutBetween(metrics, before, name, after, width) + after;
}

QString fitParagraphAroundName(const QFont& font, const QString& text, const QString& name,
                               double width)
{
    const qsizetype at = name.isEmpty() ? -1 : text.indexOf(name);
    if (at < 0) {
        return elideLongWords(font, text, width);
    }
    // What clings to the name up to the white space on either side breaks with it.
    const qsizetype end = at + name.size();
    qsizetype first = at;
    while (first > 0 && !text.at(first - 1).isSpace()) {
        --first;
    }
    qsizetype last = end;
    while (last < text.size() && !text.at(last).isSpace()) {
        ++last;
    }
    const QString before = text.mid(first, at - first);
    const QString after = text.mid(end, last - end);
    const QFontMetricsF metrics(font);
    const QString cut = metrics.horizontalAdvance(before + name + after) > width
                            ? cutBetween(metrics, before, name, after, width)
                            : name;
    return elideLongWords(font, text.left(at) + cut + text.mid(end), width);
}

void setAlertTitle(QMessageBox* box, const QString& title, const QString& name)
{
    QLabel* label = titleLabel(box);
    if (label == nullptr) {
        box->setWindowTitle(title);
        box->setText(title);
        return;
    }
    label->ensurePolished();
    const QFont font = label->font();
    // The width the title asks of the alert; the label may get more.
    const double asked = std::clamp(QFontMetricsF(font).horizontalAdvance(title),
                                    kAlertLeastTextWidth, kAlertTitleWidth);
    const QString shown = fitTitleLine(font, title, name, asked);
    // The window's title keeps the asked width: it widens the alert as it is.
    box->setWindowTitle(shown);
    box->setText(shown);
    label->setMinimumWidth(static_cast<int>(std::ceil(asked)));
    FittedText* fitter = FittedText::of(label, FittedText::Lines::One);
    fitter->setText(title, name, asked);
    fitter->refit();
}

void setPlainInformativeText(QMessageBox* box, const QString& text, const QString& name)
{
    box->setInformativeText(text);
    QLabel* label = messageLabel(box);
    if (label == nullptr) {
        return;
    }
    // QMessageBox::setTextFormat reaches only the main text; its informative label is its own.
    label->setTextFormat(Qt::PlainText);
    label->ensurePolished();
    FittedText* fitter = FittedText::of(label, FittedText::Lines::Paragraph);
    fitter->setText(text, name, kAlertMessageWidth);
    widenInformativeText(box);
    fitter->refit();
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
    const BuiltConfirmation built = buildConfirmation(parent, confirmation, std::move(onConfirm));
    // Nothing is lost by a reflexive Return or Escape, unless the button only applies what the
    // user prepared.
    built.box->setDefaultButton(confirmation.confirmRole == QMessageBox::AcceptRole ? built.confirm
                                                                                     : built.cancel);
    return built.box;
}

QMessageBox* makeTypedConfirmation(QWidget* parent, const Confirmation& confirmation,
                                   QLineEdit* field, std::function<bool(const QString&)> armed,
                                   std::function<void()> onConfirm)
{
    const BuiltConfirmation built = buildConfirmation(parent, confirmation, std::move(onConfirm));
    addAlertField(built.box, field);
    new ArmedReturn(built.box, field, built.confirm, std::move(armed));
    return built.box;
}

QMessageBox* makeNotice(QWidget* parent, const Notice& notice)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(notice.icon);
    box->setTextFormat(Qt::PlainText);
    setAlertTitle(box, notice.title, notice.name);
    if (notice.wholeMessage) {
        setWholeInformativeText(box, notice.message);
    } else {
        setPlainInformativeText(box, notice.message, notice.name);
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
