/*
 * Text widgets for cases a plain QLabel handles badly: paragraphs with a width limit, long words
 * that must wrap, single lines that must be cut, and wrapped text with extra line spacing. Each
 * reports sizes that agree with what it draws, because layouts rely on those hints. Where the
 * shown text differs from the given one, the original is kept for copying or for the tooltip.
 */
#include "ui/views/paragraph_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "ui/painting.h"
#include "ui/text_elide.h"
#include "ui/tool_tip_text.h"

namespace quelto::ui {

ParagraphLabel::ParagraphLabel(const QString& text, int maximumWidth, QWidget* parent)
    : QLabel(text, parent), m_maximumWidth(maximumWidth)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The width of the widest line as written, plus margins, capped at the maximum. With a maximum of
// 420 and no margins, a line of 200 gives 201 and one of 500 gives 420 and wraps.
int ParagraphLabel::naturalWidth() const
{
    const QMargins m = contentsMargins();
    int natural = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        natural = std::max(natural, fontMetrics().horizontalAdvance(line));
    }
    // One pixel more than the advance keeps the last glyph from wrapping by rounding.
    return std::min(natural + 1 + m.left() + m.right(), m_maximumWidth);
}

QSize ParagraphLabel::sizeHint() const
{
    const int width = naturalWidth();
    return {width, heightForWidth(width)};
}

// Extra width beyond the natural one is ignored, as it would not change the wrapping; a narrower
// width gives a taller label. The call names QLabel so that it does not call itself.
int ParagraphLabel::heightForWidth(int width) const
{
    return QLabel::heightForWidth(std::min(width, naturalWidth()));
}

// Lets the label shrink to 120 pixels, or to its maximum if that is smaller, and asks for the
// height the text needs when wrapped that narrowly.
QSize ParagraphLabel::minimumSizeHint() const
{
    const int width = std::min(m_maximumWidth, 120);
    return {width, heightForWidth(width)};
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// The label holds a copy with added break opportunities, so anything that leaves it, such as a
// copied selection, has to go through selectedPlainText() to match the text as written.
void WrappingLabel::setPlainText(const QString& text)
{
    m_plainText = text;
    QLabel::setText(withBreakOpportunities(text));
}

QString WrappingLabel::selectedPlainText() const
{
    // A selection gives its line breaks as paragraph separators.
    QString selected = withoutBreakOpportunities(selectedText());
    selected.replace(QChar::ParagraphSeparator, u'\n');
    return selected;
}

void WrappingLabel::keyPressEvent(QKeyEvent* event)
{
    // Handled here because the base class would copy the text as shown, with the added break
    // opportunities. Without a selection the key goes on to QLabel.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(selectedPlainText());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The label has just put what the mouse selected on the X11 selection, as shown.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Replaces what the base class stored, so it must run after it. Platforms without a separate
    // mouse selection are skipped.
    if (hasSelectedText() && clipboard->supportsSelection()) {
        clipboard->setText(selectedPlainText(), QClipboard::Selection);
    }
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // The label's own menu, in Qt's own words, with a Copy of the text as written.
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                    this, [this] {
                                        QGuiApplication::clipboard()->setText(selectedPlainText());
                                    });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction* all = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                                   this, [this] { setSelection(0, int(text().size())); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
    event->accept();
}

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QWidget(parent), m_mode(mode)
{
    // The Ignored policy lets the layout choose any width, so a long text cannot widen the window;
    // the height stays at one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // Runs after m_text is set, since it compares the displayed text with it.
    updateToolTip();
    updateGeometry();
    update();
}

QString ElidedLabel::displayedText() const
{
    return elidedText(font(), m_text, contentsRect().width(), m_mode);
}

QSize ElidedLabel::sizeHint() const
{
    // The text's width rounded up, as elidedText measures it: a label given its hint shows the
    // whole text.
    const QMargins m = contentsMargins();
    return {painting::textWidth(font(), m_text) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {0, fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width decides whether the text is cut, so the tooltip has to be decided again on every
    // resize.
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    // An unchanged result means the text fits, and the tooltip is then cleared.
    setToolTip(displayedText() == m_text ? QString() : plainToolTip(m_text));
}

SpacedText::SpacedText(const QString& text, qreal lineSpacing, QWidget* parent)
    : QWidget(parent), m_text(text), m_lineSpacing(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask for heightForWidth(), and wrapped lines would be
    // given the wrong height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SpacedText::setText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        updateGeometry();
        update();
    }
}

// Breaks the text into lines at `width` and returns their total height. `line` is called once with
// the finished layout, not for each line, and must not keep it, as the layout is local. Measuring
// and painting both go through here, so their line breaks agree.
template <class LineFn>
qreal SpacedText::layOut(qreal width, LineFn&& line) const
{
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        // Spacing goes only between lines: three lines of 16 with a spacing of 4 give 48 + 8 = 56.
        if (!first) {
            y += m_lineSpacing;
        }
        first = false;
        l.setPosition(QPointF(0, y));
        y += l.height();
    }
    layout.endLayout();
    line(layout);
    return y;
}

int SpacedText::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qreal height =
        layOut(std::max(1, width - m.left() - m.right()), [](const QTextLayout&) {});
    return int(std::ceil(height)) + m.top() + m.bottom();
}

QSize SpacedText::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The preferred width holds the whole text on one line, with a spare pixel against rounding;
    // layouts with less room wrap it.
    const int width = fontMetrics().horizontalAdvance(m_text) + 1 + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize SpacedText::minimumSizeHint() const
{
    // Layouts ask heightForWidth() for the height at the width they give.
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void SpacedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    layOut(area.width(), [&](const QTextLayout& layout) { layout.draw(&painter, area.topLeft()); });
}

void SpacedText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The font changes the line heights and breaks, so the layout must ask for the sizes
        // again.
        updateGeometry();
    }
}

}  // namespace quelto::ui
