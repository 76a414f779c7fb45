/*
 * Fills an area that has nothing to list with a symbol over a centred message. The symbol asks for
 * its colour at each paint, but the label draws itself from its palette, so applyColours has to
 * write the colour there, once at construction and again after each palette change.
 */
#include "ui/empty_state_view.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

// The 48-pixel symbol over the message.
class EmptyStateSymbol final : public QWidget {
public:
    explicit EmptyStateSymbol(QWidget* parent) : QWidget(parent)
    {
        const int e = qRound(symbols::pixelSizeFor(theme::font48()));
        // A fixed square, so the width doubles as the glyph size when painting.
        setFixedSize(e, e);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        symbols::draw(p, rect(), u"music.note.list",
                      hierarchicalColor(palette(), Hierarchy::Secondary), width());
    }
};

}  // namespace

EmptyStateView::EmptyStateView(const QString& message, QWidget* parent)
    : QWidget(parent), m_symbol(new EmptyStateSymbol(this)), m_message(new QLabel(this))
{
    // Characters such as < or & in a message are shown as they are, not read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setFont(theme::fontBody());
    setMessage(message);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(12);
    // This stretch and the equal one at the end keep symbol and message together in the vertical
    // middle.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    // The whole width (the text centres itself): a wrapped label placed by alignment keeps the
    // height of its first width and cuts later lines.
    layout->addWidget(m_message);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    applyColours();
}

QString EmptyStateView::message() const
{
    return m_message->text();
}

void EmptyStateView::setMessage(const QString& message)
{
    m_message->setText(message);
}

void EmptyStateView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
    QWidget::changeEvent(event);
}

void EmptyStateView::applyColours()
{
    QPalette p = m_message->palette();
    // Derived from the view's own palette, which this method never changes, so repeated calls give
    // the same colour and the label's new palette does not set off changeEvent here again.
    p.setColor(QPalette::WindowText, hierarchicalColor(palette(), Hierarchy::Secondary));
    m_message->setPalette(p);
}

}  // namespace quelto::ui
