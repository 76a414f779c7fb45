/*
 * Draws the card that reports the analysis queue and offers pause, cancel and the list of
 * failures. Each stateChanged of the worker becomes a QueueFigures for showFigures(), which
 * compares the visible content with what was last shown and updates, resizes and repaints on a
 * difference. Showing and hiding go through a ScaleFadeTransition, whose callback sets the real
 * visibility and makes the sibling CardShadow follow. The constructor depends on its order: the
 * child widgets come before the first figures and colours, the shadow and the transition last.
 * Cancelling runs as a coroutine that can outlive the panel and therefore works on copies and
 * guarded pointers.
 */
#include "analysis/views/analysis_panel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "analysis/analysis_panel_texts.h"
#include "analysis/analysis_worker.h"
#include "analysis/views/scale_fade_transition.h"
#include "ui/plain_label.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/painted_button.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/soft_shadow.h"

namespace quelto::analysis {

namespace {

namespace theme = ui::theme;

constexpr int kPadding = 16;
constexpr int kRowSpacing = 10;
// Used for the card's face and for its shadow; the two outlines fit only while they share it.
constexpr qreal kCardRadius = 12;
constexpr qreal kButtonRadius = 6;

QFont symbolFontFor(const QFont& textFont)
{
    return ui::symbols::font(ui::symbols::pixelSizeFor(textFont));
}

QLabel* symbolLabel(QStringView name, const QFont& textFont, QWidget* parent)
{
    auto* l = new QLabel(ui::symbols::glyph(name), parent);
    l->setFont(symbolFontFor(textFont));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A plain button of the card: an optional symbol and a title on a faint fill or inside a faint
// outline, all in the scheme's textOnAccent at the given opacities.
class CardButton final : public ui::PaintedButton {
public:
    // The panel's constructor fills this by position, so a member added or moved here shifts the
    // values in each of those lists.
    struct Style {
        QFont font;
        QFont symbolTextFont;  // the text font the symbol is sized for
        int spacing = 5;
        QMargins padding;
        qreal foregroundOpacity = 1;
        qreal fillOpacity = 0;    // 0: no fill
        qreal strokeOpacity = 0;  // 0: no outline
    };

    CardButton(const QString& title, Style style, QWidget* parent)
        : PaintedButton(parent), m_style(std::move(style))
    {
        // Title and font live in the base button; sizeHint() and paintEvent() read them back from
        // there.
        setText(title);
        setFont(m_style.font);
    }

    void setSymbol(const QString& name)
    {
        m_symbol = name;
        // The symbol takes part in the width, so the layout has to ask again. The repaint is
        // needed as well, for a new symbol that leaves the size unchanged.
        updateGeometry();
        update();
    }

    void setTitle(const QString& title)
    {
        setText(title);
        updateGeometry();
    }

    // Adds up what paintEvent() lays out from left to right, plus one spare pixel for the title.
    // With 12 px of padding on each side, a 10 px symbol, spacing 5 and a 60 px title the width is
    // 12 + (61 + 10 + 5) + 12 = 100. The height follows the taller of the two fonts.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        int width = metrics.horizontalAdvance(text()) + 1;
        if (!m_symbol.isEmpty()) {
            width += symbolWidth() + m_style.spacing;
        }
        const int height = std::max(metrics.height(), QFontMetrics(symbolFont()).height());
        return {m_style.padding.left() + width + m_style.padding.right(),
                m_style.padding.top() + height + m_style.padding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor base = ui::schemeFor(this)->textOnAccent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, a 1 px outline is centred on the outermost pixels: it stays sharp
        // and is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_style.fillOpacity > 0) {
            QPainterPath fill;
            fill.addRoundedRect(box, kButtonRadius, kButtonRadius);
            // A held button gets half as much fill again: the pause button goes from 0.2 to 0.3.
            painter.fillPath(fill,
                             theme::withOpacity(base, m_style.fillOpacity * (isDown() ? 1.5 : 1)));
        }
        // The focus ring is the same outline at 0.8. It replaces the style's own opacity, and it
        // appears on buttons that have no outline otherwise.
        if (m_style.strokeOpacity > 0 || showsFocusRing()) {
            painter.setPen(
                QPen(theme::withOpacity(base, showsFocusRing() ? 0.8 : m_style.strokeOpacity), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
        }
        const QColor foreground = theme::withOpacity(base, m_style.foregroundOpacity);
        QRect content = rect().marginsRemoved(m_style.padding);
        if (!m_symbol.isEmpty()) {
            const QRect symbolRect(content.left(), content.top(), symbolWidth(), content.height());
            painter.setPen(foreground);
            painter.setFont(symbolFont());
            painter.drawText(symbolRect, Qt::AlignCenter, ui::symbols::glyph(m_symbol));
            // QRect::right() is the last column inside the rectangle, hence the + 1. A 10 px
            // symbol at 12 ends in column 21, and with spacing 5 the title starts at 27.
            content.setLeft(symbolRect.right() + 1 + m_style.spacing);
        }
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QFont symbolFont() const { return symbolFontFor(m_style.symbolTextFont); }
    // Shared by sizeHint() and paintEvent(), so that the space reserved for the symbol is the
    // space it is drawn in.
    int symbolWidth() const
    {
        return QFontMetrics(symbolFont()).horizontalAdvance(ui::symbols::glyph(m_symbol));
    }

    Style m_style;
    QString m_symbol;
};

// An unchecked cast, valid only for buttons the constructor made as CardButton, such as m_failures
// and m_pause.
CardButton* cardButton(QAbstractButton* button) { return static_cast<CardButton*>(button); }

// The card's shadow and glow: a sibling right behind the card, as large as the card and the
// shadow's margin around it, that takes no pointer input. It follows the card's place,
// stacking, visibility and parent; the card tells it when it is shown or hidden while its
// parent is not on screen, which sends the card no event. Drawn once per size, scheme and pixel
// ratio: the spinner repaints what lies behind it many times a second.
class CardShadow final : public QWidget {
public:
    static constexpr QMargins kMargins{AnalysisPanel::kShadowMargin, AnalysisPanel::kShadowMargin,
                                       AnalysisPanel::kShadowMargin, AnalysisPanel::kShadowMargin};

    // Being a child of the card's parent makes it a sibling, which stacking it under the card
    // requires. The event filter reports later changes only, so the present state is taken over at
    // once.
    explicit CardShadow(QWidget& card) : QWidget(card.parentWidget()), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_card.installEventFilter(this);
        follow();
    }

    // Right behind the card, shown while the card is; never a window of its own.
    void follow()
    {
        setGeometry(m_card.geometry().marginsAdded(kMargins));
        // isHidden() is the card's own setting and ignores whether its parent is on screen. A
        // visible card in a hidden parent thus has its shadow ready when the parent appears.
        // Without a parent the shadow stays hidden, as it would otherwise open as a window.
        const bool shown = parentWidget() && !m_card.isHidden();
        if (shown) {
            stackUnder(&m_card);
        }
        setVisible(shown);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_card) {
            switch (event->type()) {
                case QEvent::Move:
                case QEvent::Resize:
                    setGeometry(m_card.geometry().marginsAdded(kMargins));
                    break;
                case QEvent::ParentChange:
                    // setParent() hides a widget, even one that was visible, so follow() has to
                    // run after it to show and restack the shadow.
                    setParent(m_card.parentWidget());
                    follow();
                    break;
                case QEvent::Show:
                case QEvent::Hide:
                // Restacking moves the shadow and not the card, so follow() does not set off
                // another of these events.
                case QEvent::ZOrderChange:
                    follow();
                    break;
                default:
                    break;
            }
        }
        // The filter only listens; the card still gets the event.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        // The card's current scheme: the shadow paints before the card takes a new one.
        const QColor accent = ui::schemeFor(&m_card)->accent;
        const qreal ratio = devicePixelRatioF();
        if (m_pixmap.isNull() || m_pixmap.deviceIndependentSize() != QSizeF(size()) ||
            m_pixmap.devicePixelRatio() != ratio || m_accent != accent) {
            m_pixmap = QPixmap(size() * ratio);
            // With the ratio set, the painter below works in the widget's coordinates: at ratio 2
            // a 400 x 200 widget gets an 800 x 400 pixmap but is still drawn as 400 x 200.
            m_pixmap.setDevicePixelRatio(ratio);
            m_pixmap.fill(Qt::transparent);
            m_accent = accent;
            QPainter shadow(&m_pixmap);
            // Takes off the margins that follow() added, which gives the card's rectangle within
            // this widget.
            const QRectF face = QRectF(rect()).marginsRemoved(kMargins.toMarginsF());
            ui::paintSoftShadow(shadow, face, kCardRadius, accent, 0.45, 18, QPointF(0, 6));
            ui::paintSoftShadow(shadow, face, kCardRadius, Qt::black, 0.2, 6, QPointF(0, 2));
            // None under the card, which hides it anyway, so that none shows through the card
            // while it fades; its antialiased rim keeps the shadow under it.
            constexpr qreal rim = 2;
            QPainterPath under;
            // The radius shrinks with the inset (12 - 2 = 10), so the rim keeps the same width
            // around the corners.
            under.addRoundedRect(face.adjusted(rim, rim, -rim, -rim), kCardRadius - rim,
                                 kCardRadius - rim);
            shadow.setRenderHint(QPainter::Antialiasing);
            // Clear mode erases what the path covers. In the default mode, filling with a
            // transparent colour would leave the shadow as it was.
            shadow.setCompositionMode(QPainter::CompositionMode_Clear);
            shadow.fillPath(under, Qt::transparent);
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QWidget& m_card;
    QPixmap m_pixmap;
    QColor m_accent;
};

// Everything the card shows of `f`, in one list.
QStringList faceOf(const panel::QueueFigures& f)
{
    // A hidden line's text is no part of it: the slow track's seconds count up from the start.
    const auto shownText = [](bool shown, const QString& text) {
        // The leading digit tells a shown line with an empty text ("1") from a hidden one ("0").
        return shown ? QStringLiteral("1") + text : QStringLiteral("0");
    };
    const bool compact = panel::isCompact(f);
    // Whatever showFigures() displays has to be reflected here, or a change in it alone is
    // skipped. The compact form shows in the counts entry, which turns to "0", and the pause
    // button's title, symbol and tip follow from the first entry.
    return {shownText(f.isPaused, {}),
            shownText(!f.isPaused && f.isActive, {}),
            panel::headline(f),
            shownText(!compact, panel::countsText(f)),
            panel::etaText(f).value_or(QStringLiteral("-")),
            panel::queuedText(f).value_or(QStringLiteral("-")),
            shownText(panel::showsCurrentTrack(f), f.currentTrackPath.value_or(QString())),
            shownText(panel::showsSlowTrack(f), panel::slowTrackText(f)),
            shownText(!compact && panel::showsFailureWarning(f), panel::failureWarningText(f))};
}

}  // namespace

// The worker is held by reference and must outlive the panel. The texts stay empty here until
// showFigures() fills them.
AnalysisPanel::AnalysisPanel(AnalysisWorker& worker, Actions actions, QWidget* parent)
    : ThemedWidget(parent), m_worker(worker), m_actions(std::move(actions))
{
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded corners
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowSpacing);

    // Header: the state's icon and the headline.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_pauseIcon = symbolLabel(u"pause.circle.fill", theme::systemFont(16), this);
    m_spinner = new ui::BusySpinner(14, this);
    m_headline = ui::plainLabel(QString(), theme::systemFont(15, QFont::DemiBold), this);
    // The headline's own text width makes no demand on the layout; it takes what the icons leave,
    // so that a long one cannot push against the card's fixed width.
    m_headline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_pauseIcon, 0, Qt::AlignVCenter);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    header->addWidget(m_headline, 1, Qt::AlignVCenter);
    column->addLayout(header);

    // Counts with the time left, or the counts at the pause and what was queued since.
    m_countsRow = new QWidget(this);
    auto* counts = new QHBoxLayout(m_countsRow);
    counts->setContentsMargins(0, 0, 0, 0);
    counts->setSpacing(6);
    m_counts = ui::plainLabel(QString(), theme::systemFont(13, QFont::Medium), m_countsRow);
    m_dot = ui::plainLabel(texts::kPanelDot, theme::font13(), m_countsRow);
    m_eta = ui::plainLabel(QString(), theme::font13(), m_countsRow);
    m_queued = ui::plainLabel(QString(), theme::font12(), m_countsRow);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_counts), static_cast<QWidget*>(m_dot),
                       static_cast<QWidget*>(m_eta), static_cast<QWidget*>(m_queued)}) {
        counts->addWidget(w, 0, Qt::AlignVCenter);
    }
    counts->addStretch(1);
    column->addWidget(m_countsRow);

    // The file being analysed, and a note when it takes long.
    m_trackRow = new QWidget(this);
    auto* track = new QVBoxLayout(m_trackRow);
    track->setContentsMargins(0, 0, 0, 0);
    track->setSpacing(3);
    m_currentTrack = new ui::ElidedLabel(m_trackRow);
    m_currentTrack->setFont(theme::font12());
    track->addWidget(m_currentTrack);
    m_slowRow = new QWidget(m_trackRow);
    auto* slow = new QHBoxLayout(m_slowRow);
    slow->setContentsMargins(0, 0, 0, 0);
    slow->setSpacing(4);
    m_clock = symbolLabel(u"clock.fill", theme::systemFont(10), m_slowRow);
    m_slowText = ui::plainLabel(QString(), theme::systemFont(11, QFont::Medium), m_slowRow);
    slow->addWidget(m_clock, 0, Qt::AlignVCenter);
    slow->addWidget(m_slowText, 1, Qt::AlignVCenter);
    track->addWidget(m_slowRow);
    column->addWidget(m_trackRow);

    auto* failures = new CardButton(QString(),
                                    {theme::systemFont(12, QFont::Medium), theme::font12(), 6,
                                     QMargins(8, 4, 8, 4), 1, 0.18, 0},
                                    this);
    failures->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
    m_failures = failures;
    connect(m_failures, &QAbstractButton::clicked, this, [this] {
        // The callback may be unset, and calling an empty std::function would throw.
        if (m_actions.showFailures) {
            m_actions.showFailures();
        }
    });
    column->addWidget(m_failures, 0, Qt::AlignLeft);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_pause = new CardButton(
        texts::kPanelPause,
        {theme::systemFont(12, QFont::DemiBold), theme::systemFont(10, QFont::DemiBold), 5,
         QMargins(12, 4, 12, 4), 1, 0.2, 0},
        this);
    connect(m_pause, &QAbstractButton::clicked, this, &AnalysisPanel::togglePause);
    // This one has an outline in place of a fill, and no symbol, so its spacing of 0 is not used.
    m_cancel = new CardButton(texts::kPanelCancel,
                              {theme::systemFont(12, QFont::Medium), theme::font12(), 0,
                               QMargins(12, 4, 12, 4), 0.85, 0, 0.35},
                              this);
    connect(m_cancel, &QAbstractButton::clicked, this, &AnalysisPanel::confirmCancel);
    controls->addWidget(m_pause);
    controls->addWidget(m_cancel);
    controls->addStretch(1);
    column->addLayout(controls);

    connect(&m_worker, &AnalysisWorker::stateChanged, this,
            [this] { showFigures(panel::QueueFigures::of(m_worker)); });
    // Takes over the worker's present state at once, since the next stateChanged may be a while
    // away. This also gives the card its first size.
    showFigures(panel::QueueFigures::of(m_worker));
    ensureScheme();

    // Made after the first showFigures(), so that it starts from a card that already has its size.
    auto* shadow = new CardShadow(*this);
    m_shadow = shadow;
    // The callback has to call the base class: the panel's own setVisible() would lead back into
    // the transition. It also tells the shadow directly, for the case in which the card gets no
    // show or hide event.
    m_transition = std::make_unique<ScaleFadeTransition>(*this, QMargins(), [this](bool visible) {
        ThemedWidget::setVisible(visible);
        if (m_shadow) {
            static_cast<CardShadow*>(m_shadow.data())->follow();
        }
    });
    m_transition->addCompanion(*shadow, CardShadow::kMargins);
}

AnalysisPanel::~AnalysisPanel()
{
    // The shadow belongs to the card's parent, so it would not go with the card, to which it holds
    // a reference. If the parent has deleted it already, the guarded pointer is null and the
    // delete does nothing.
    delete m_shadow.data();
}

// QWidget's show() and hide() end up here too, so they are animated as well. Until the constructor
// has made the transition, calls go straight to the base class.
void AnalysisPanel::setVisible(bool visible)
{
    if (m_transition) {
        m_transition->setVisible(visible);
    } else {
        ThemedWidget::setVisible(visible);
    }
}

void AnalysisPanel::showFigures(const panel::QueueFigures& figures)
{
    // Stored before the early return below, because togglePause() and fitSize() read it and need
    // the latest figures even when the card looks the same.
    m_figures = figures;
    // The worker asks every second while a track is analysed: when nothing the card shows
    // changed, it is neither laid out nor drawn again, nor is the table under it.
    QStringList face = faceOf(figures);
    if (face == m_shownFace) {
        return;
    }
    m_shownFace = std::move(face);
    const bool compact = panel::isCompact(figures);

    m_pauseIcon->setVisible(figures.isPaused);
    m_spinner->setVisible(!figures.isPaused && figures.isActive);
    m_headline->setText(panel::headline(figures));

    // The compact form drops the counts, the failure warning and the pause button; the cancel
    // button is left alone here.
    m_countsRow->setVisible(!compact);
    m_counts->setText(panel::countsText(figures));
    const std::optional<QString> eta = panel::etaText(figures);
    // The dot separates the counts from the time left, so it comes and goes with the latter.
    m_dot->setVisible(eta.has_value());
    m_eta->setVisible(eta.has_value());
    m_eta->setText(eta.value_or(QString()));
    const std::optional<QString> queued = panel::queuedText(figures);
    m_queued->setVisible(queued.has_value());
    m_queued->setText(queued.value_or(QString()));

    m_trackRow->setVisible(panel::showsCurrentTrack(figures));
    m_currentTrack->setText(figures.currentTrackPath.value_or(QString()));
    m_slowRow->setVisible(panel::showsSlowTrack(figures));
    m_slowText->setText(panel::slowTrackText(figures));

    m_failures->setVisible(!compact && panel::showsFailureWarning(figures));
    cardButton(m_failures)->setTitle(panel::failureWarningText(figures));

    m_pause->setVisible(!compact);
    // Title, symbol and tip name what a click will do and not the present state: a paused queue
    // shows the play symbol.
    cardButton(m_pause)->setTitle(figures.isPaused ? texts::kPanelResume : texts::kPanelPause);
    cardButton(m_pause)->setSymbol(figures.isPaused ? QStringLiteral("play.fill")
                                                    : QStringLiteral("pause.fill"));
    m_pause->setToolTip(figures.isPaused ? texts::kPanelResumeTip : texts::kPanelPauseTip);

    // Comes after every change of text and visibility above, since it measures the layout that
    // results from them.
    fitSize();
    update();
}

void AnalysisPanel::applyScheme(const theme::Scheme& scheme)
{
    const QColor on = scheme.textOnAccent;
    // Each text and icon takes the colour meant for the accent background, the less important ones
    // fainter. The three buttons are not listed because they read the scheme whenever they paint.
    const std::pair<QWidget*, qreal> colours[] = {
        {m_pauseIcon, 1}, {m_spinner, 1},    {m_headline, 1}, {m_counts, 1},
        {m_dot, 0.55},    {m_eta, 0.85},     {m_queued, 0.7}, {m_currentTrack, 0.75},
        {m_clock, 0.9},   {m_slowText, 0.9},
    };
    for (const auto& [widget, opacity] : colours) {
        ui::setForeground(widget, theme::withOpacity(on, opacity));
    }
}

void AnalysisPanel::paintBackground(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    // Only the rounded shape is filled; the corners outside it stay transparent and let the shadow
    // behind show.
    face.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(face, scheme().accent);
}

void AnalysisPanel::togglePause()
{
    // Goes by the figures last received, the ones the button's title was set from. The button is
    // not changed here; that happens when the worker reports its new state.
    if (m_figures.isPaused) {
        m_worker.resume();
    } else {
        m_worker.pause();
    }
}

void AnalysisPanel::confirmCancel()
{
    // Keeps a second click from opening a second dialog: m_confirmPending covers the wait for the
    // figures, m_confirmation the time after that. Without a way to fetch the figures there is
    // nothing to ask.
    if (m_confirmPending || m_confirmation || !m_actions.fetchCancelImpact) {
        return;
    }
    m_confirmPending = true;
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    askThenCancel(m_actions, QPointer<AnalysisPanel>(this), QPointer<QWidget>(window()));
}

// The parameters are taken by value, because a coroutine keeps those in its own frame while
// references could dangle across the wait. The panel may be destroyed during it, so it is reached
// through the guarded pointer alone.
QCoro::Task<> AnalysisPanel::askThenCancel(Actions actions, QPointer<AnalysisPanel> self,
                                           QPointer<QWidget> window)
{
    QCoro::Task<CancelAnalysisImpact> fetch = actions.fetchCancelImpact();
    const CancelAnalysisImpact figures = co_await fetch;
    const QString message = panel::cancelConfirmationMessage(figures);
    QMessageBox* box =
        ui::openConfirmation(window.data(),
                             ui::Confirmation{texts::kCancelTitle, message, texts::kCancelConfirm,
                                              texts::kCancelKeepGoing},
                             [cancel = std::move(actions.cancel)] {
                                 // The action was moved out of the coroutine's copy, so the dialog
                                 // can carry it out without the panel.
                                 if (cancel) {
                                     cancel();
                                 }
                             });
    // The flag is cleared and the box stored with no suspension in between, so confirmCancel()
    // finds one of the two set throughout.
    if (self) {
        self->m_confirmPending = false;
        self->m_confirmation = box;
    }
}

// Fixes the width first, because the height of wrapped text depends on it, and then the height
// that the layout needs at that width. The resize this causes is also what makes the shadow take
// the new size.
void AnalysisPanel::fitSize()
{
    const int width = panel::isCompact(m_figures) ? kCompactWidth : kWideWidth;
    setFixedWidth(width);
    // Applies pending layout changes now, so that rows just shown or hidden count in the height
    // below.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalSizeHint().height();
    setFixedHeight(height);
}

}  // namespace quelto::analysis
