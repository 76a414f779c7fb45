/*
 * Shows the first-run page: a scrolling column of header, feature card, settings and actions over
 * a faint animated watermark. The constructor builds the blocks, then fills the controls from the
 * preferences, so the sync methods can count on the controls being there. User choices are written
 * to the preferences, whose change signal brings the minimum duration and the watch setting back
 * to their controls. While the page is visible a timer turns one running clock into two phases,
 * which move the card's border, the button's glow and the watermark. The builders also sort their
 * labels into three lists, which applyScheme colours.
 */
#include "app/views/onboarding_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/onboarding_texts.h"
#include "import/import_minimum_duration.h"
#include "platform/preferences.h"
#include "ui/painting.h"
#include "ui/plain_label.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/views/painted_button.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/soft_shadow.h"
#include "watch/watch_folder_logic.h"
#include "watch/watch_texts.h"
#include "ui/wheel_guard.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

namespace {

namespace theme = ui::theme;

constexpr int kColumnSpacing = 16;
constexpr int kColumnVerticalMargin = 20;
constexpr int kBlockSpacing = 10;
constexpr int kCardMargin = 24;
constexpr int kCardRowSpacing = 18;
constexpr qreal kCardRadius = 12;
constexpr int kBadgeSize = 28;
// Equals the width of a feature's number label plus the gap after it, 12 + 8 = 20, so the
// description starts right under the title. Change the three together.
constexpr int kDescriptionIndent = 20;
constexpr int kPickerWidth = 140;
constexpr qreal kLineSpacing = 2;
constexpr int kWatermarkHeight = 220;
constexpr int kWatermarkMaxWidth = 760;
// Column draws its glow with a radius of 6 + 6 × breath, which is 12 at a breath of 1. A larger
// radius there needs a larger margin here, or the outer edge of the glow is not repainted.
constexpr int kGlowMargin = 12;  // the largest glow radius
// 40 ms between frames is 25 frames a second. The phases come from elapsed time, so another
// interval changes the smoothness but not the speed.
constexpr std::chrono::milliseconds kFrameInterval{40};

const theme::Scheme& schemeOf(const QWidget* widget) { return *ui::schemeFor(widget); }

ui::SpacedText* paragraph(const QString& text, const QFont& font, QWidget* parent)
{
    auto* t = new ui::SpacedText(text, kLineSpacing, parent);
    t->setFont(font);
    return t;
}

// The card of the feature rows: a translucent surface under a dashed border whose dashes move
// with the march phase.
class FeatureCard final : public QWidget {
public:
    using QWidget::QWidget;
    void setMarchPhase(double phase)
    {
        m_phase = phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Scheme& s = schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), kCardRadius,
                                 theme::withOpacity(s.bgSurface, 0.55), std::nullopt);
        // The dashes come as a path to be filled, not as a line to be stroked, so no pen is set.
        // The box above is drawn without a border for the same edge.
        painter.fillPath(
            onboarding::marchingAntsPath(QRectF(rect()), kCardRadius, {6, 4}, 1, m_phase),
            s.borderStrong);
    }

private:
    double m_phase = 0;
};

// A feature's symbol on a muted accent disc.
class FeatureBadge final : public QWidget {
public:
    FeatureBadge(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Scheme& s = schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw an outline around the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.accentMuted);
        painter.drawEllipse(QRectF(rect()));
        ui::symbols::draw(painter, QRectF(rect()), m_symbol, s.accent,
                          ui::symbols::pixelSizeFor(theme::systemFont(12, QFont::DemiBold)));
    }

private:
    QString m_symbol;
};

// A symbol followed by a title, drawn by the caller's colours: the primary folder button and
// the help link share the measuring.
class SymbolTitleButton : public ui::PaintedButton {
public:
    // Text and font are kept in the button itself, so sizeHint and paintFace measure and draw with
    // the same values.
    SymbolTitleButton(const QString& symbol, double symbolSize, const QString& title,
                      const QFont& font, int spacing, QMargins padding, QWidget* parent)
        : PaintedButton(parent),
          m_symbol(symbol),
          m_symbolSize(symbolSize),
          m_spacing(spacing),
          m_padding(padding)
    {
        setText(title);
        setFont(font);
    }

    // Adds up padding, symbol, gap and title, with one spare pixel after the title. With the
    // folder button's padding of 20 and gap of 8, a symbol size of 16.5 rounds up to 17, so a
    // title 150 wide gives 20 + 17 + 8 + 150 + 1 + 20 = 216. The height is the taller of symbol
    // and font line plus the vertical padding.
    QSize sizeHint() const override
    {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int height = std::max(fontMetrics().height(), int(std::ceil(m_symbolSize)));
        return {m_padding.left() + int(std::ceil(m_symbolSize)) + m_spacing + textWidth + 1 +
                    m_padding.right(),
                m_padding.top() + height + m_padding.bottom()};
    }

protected:
    // Draws symbol, title and focus ring but no background, so a subclass that has one paints it
    // before calling this. The symbol's width is rounded up just as in sizeHint; if the two
    // differed, the title would no longer fit the space measured for it.
    void paintFace(QPainter& painter, const QColor& color)
    {
        const QRect content = rect().marginsRemoved(m_padding);
        const QRectF symbolRect(content.left(), content.top(), std::ceil(m_symbolSize),
                                content.height());
        ui::symbols::draw(painter, symbolRect, m_symbol, color, m_symbolSize);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(content.adjusted(int(symbolRect.width()) + m_spacing, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        if (showsFocusRing()) {
            painter.setPen(QPen(color, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
    }

private:
    QString m_symbol;
    double m_symbolSize;
    int m_spacing;
    QMargins m_padding;
};

// "Choose Music Folder…" on the accent colour.
class FolderButton final : public SymbolTitleButton {
public:
    explicit FolderButton(QWidget* parent)
        : SymbolTitleButton(u"folder.badge.plus"_s,
                            ui::symbols::pixelSizeFor(theme::font13Semibold()),
                            texts::kChooseMusicFolder, theme::font13Semibold(), 8,
                            QMargins(20, 12, 20, 12), parent)
    {
        setToolTip(texts::kChooseMusicFolderTip);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Scheme& s = schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), 8, isDown() ? s.accent600 : s.accent,
                                 std::nullopt);
        paintFace(painter, s.textOnAccent);
    }
};

// "Open Help" with its question-mark symbol, in the secondary text colour.
class HelpLink final : public SymbolTitleButton {
public:
    explicit HelpLink(QWidget* parent)
        : SymbolTitleButton(u"questionmark.circle"_s, ui::symbols::pixelSizeFor(theme::font12()),
                            texts::kOpenHelp, theme::font13(), 6, QMargins(4, 2, 4, 2), parent)
    {
        setToolTip(texts::kOpenHelpTip);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Scheme& s = schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFace(painter, isDown() ? s.textPrimary : s.textSecondary);
    }
};

class Divider final : public QWidget {
public:
    // Only the height is fixed; the layout stretches the line to the width of its block.
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), schemeOf(this).borderDefault);
    }
};

// The column of the four blocks. It draws the primary button's breathing glow, which spreads
// past the button's edges.
class Column final : public QWidget {
public:
    using QWidget::QWidget;
    // Keeps the button without owning it and schedules a repaint of just the area the glow can
    // reach. The column does the drawing because a widget's own painting is clipped to its edges,
    // and the button, as a descendant, is painted on top.
    void setGlow(QWidget* button, double breath)
    {
        m_button = button;
        m_breath = breath;
        if (m_button != nullptr) {
            update(buttonRect().toAlignedRect().adjusted(-kGlowMargin, -kGlowMargin, kGlowMargin,
                                                         kGlowMargin));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Before setGlow has named a button, or while the button is hidden, there is nothing to
        // surround. buttonRect relies on this check, as it uses the pointer directly.
        if (m_button == nullptr || !m_button->isVisible()) {
            return;
        }
        // A shadow without offset, in the accent colour.
        QPainter painter(this);
        // The last two values grow together with the breath: 0.2 and 6 at 0, 0.3 and 9 at 0.5, 0.4
        // and 12 at 1.
        ui::paintSoftShadow(painter, buttonRect(), 8, schemeOf(this).accent, 0.2 + 0.2 * m_breath,
                            6 + 6 * m_breath);
    }

private:
    // The button's face in this widget's coordinates.
    QRectF buttonRect() const
    {
        // The button sits in a nested block, so its own position is relative to that block and has
        // to be mapped. mapTo requires the button to be a descendant of this column.
        return QRectF(QRect(m_button->mapTo(this, QPoint(0, 0)), m_button->size()));
    }

    QWidget* m_button = nullptr;
    double m_breath = 0;
};

}  // namespace

// The preferences are kept by reference and must outlive the page.
OnboardingPage::OnboardingPage(Preferences& preferences, Actions actions, QWidget* parent)
    : ThemedWidget(parent), m_preferences(preferences), m_actions(std::move(actions))
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with the horizontal bar off the page scrolls
    // only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the content are all kept from filling their background,
    // since each would cover the canvas and watermark that paintBackground draws behind them.
    m_scroll->setAutoFillBackground(false);
    ui::keepWheelForScrolling(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, kColumnVerticalMargin, 0, kColumnVerticalMargin);
    // The typed pointer is needed for setGlow at the end of the constructor; later calls cast
    // m_column back.
    auto* column = new Column(content);
    m_column = column;
    auto* blocks = new QVBoxLayout(m_column);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(kColumnSpacing);
    // The builders return widgets without a parent, and adding them to the layout makes them
    // children of the column. Their order here is the order on the page.
    blocks->addWidget(buildHeader());
    blocks->addWidget(buildFeatureCard());
    blocks->addWidget(buildSettings());
    blocks->addWidget(buildActions());
    // Centred between stretches rather than by alignment, so that the height the column
    // needs is asked at the column's own width.
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(m_column);
    centre->addStretch(1);
    contentLayout->addLayout(centre);
    // Spare height goes below the column, so on a tall page the blocks stay at the top.
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);  // the scroll area turns it on

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // Also fires for values this page has just written. That does not loop: the sync methods set
    // the controls from code, which emits neither activated nor clicked, the two signals that
    // write. Loudness is not followed here but read again in showEvent.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == import::kMinimumDurationKey) {
            syncMinimumDuration();
        } else if (key == watch::texts::kWatchOnImportKey) {
            syncWatchFolder();
        }
    });
    // The change signal reports later changes only, so the first values are read here, once the
    // pickers have their items.
    syncMinimumDuration();
    syncWatchFolder();
    syncLoudness();

    m_animation.setInterval(kFrameInterval);
    connect(&m_animation, &QTimer::timeout, this, &OnboardingPage::tick);
    // Names the button before the first tick, so the glow is there from the first frame, at its
    // weakest.
    column->setGlow(m_chooseFolder, 0);
    // Comes after the builders because applyScheme reaches only the labels already in the three
    // lists.
    ensureScheme();
}

OnboardingPage::~OnboardingPage() = default;

QWidget* OnboardingPage::buildHeader()
{
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    QFont wordmarkFont = theme::systemFont(28, QFont::DemiBold);
    wordmarkFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QLabel* wordmark = ui::plainLabel(texts::kOnboardingWordmark, wordmarkFont, header);
    QLabel* tagline = ui::plainLabel(texts::kOnboardingTagline, theme::font13Semibold(), header);
    ui::SpacedText* intro = paragraph(texts::kOnboardingIntro, theme::font13(), header);
    layout->addWidget(wordmark);
    layout->addWidget(tagline);
    layout->addWidget(intro);
    // Being in one of these lists is what gives a label its scheme colour and keeps it right when
    // the scheme changes; a new label has to be added to one.
    m_primaryText << wordmark << tagline;
    m_secondaryText << intro;
    return header;
}

QWidget* OnboardingPage::buildFeatureCard()
{
    struct Feature {
        const char16_t* symbol;
        const QString& title;
        const QString& text;
    };
    const Feature features[] = {
        {u"square.and.arrow.down", texts::kFeatureFolderTitle, texts::kFeatureFolderText},
        {u"waveform", texts::kFeatureNumbersTitle, texts::kFeatureNumbersText},
        {u"tag", texts::kFeatureListenTitle, texts::kFeatureListenText},
        {u"scope", texts::kFeatureLabelsTitle, texts::kFeatureLabelsText},
    };

    auto* card = new FeatureCard;
    m_card = card;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin);
    rows->setSpacing(kCardRowSpacing);
    // The number shown is a row's place in `features`, so reordering the array renumbers the rows.
    int number = 1;
    for (const Feature& feature : features) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        // Kept at the top, or the badge would move to the middle of a description that wraps over
        // several lines.
        row->addWidget(new FeatureBadge(QString::fromUtf16(feature.symbol), card), 0, Qt::AlignTop);

        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(8);
        QLabel* numberLabel = ui::plainLabel(QString::number(number++),
                                             theme::monospacedFont(11, QFont::DemiBold), card);
        numberLabel->setFixedWidth(12);
        QLabel* title = ui::plainLabel(feature.title, theme::font13Semibold(), card);
        title->setWordWrap(true);
        titleLine->addWidget(numberLabel, 0, Qt::AlignVCenter);
        titleLine->addWidget(title, 1, Qt::AlignVCenter);
        ui::SpacedText* text = paragraph(feature.text, theme::font12(), card);
        text->setContentsMargins(kDescriptionIndent, 0, 0, 0);
        words->addLayout(titleLine);
        words->addWidget(text);
        row->addLayout(words, 1);
        rows->addLayout(row);

        m_tertiaryText << numberLabel;
        m_primaryText << title;
        m_secondaryText << text;
    }
    return card;
}

QWidget* OnboardingPage::buildSettings()
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    // The label takes the free width and wraps, so the pickers, equally wide, line up at the
    // right. A picker has no caption of its own, so the row's title becomes its accessible name.
    const auto addRow = [&](const QString& title, QComboBox* picker) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        QLabel* rowLabel = ui::plainLabel(title, theme::font12(), block);
        rowLabel->setWordWrap(true);
        m_secondaryText << rowLabel;
        picker->setFixedWidth(kPickerWidth);
        picker->setFont(theme::fontBody());
        picker->setAccessibleName(title);
        ui::addPointingHandCursor(picker);
        row->addWidget(rowLabel, 1, Qt::AlignVCenter);
        row->addSpacing(12);
        row->addWidget(picker, 0, Qt::AlignVCenter | Qt::AlignRight);
        layout->addLayout(row);
    };

    m_minimumDuration = new QComboBox(block);
    // Each item carries its raw value, which is both what gets stored and what syncMinimumDuration
    // searches for. The titles can therefore change without touching stored settings.
    for (import::ImportMinimumDuration minimum : import::kAllMinimumDurations) {
        m_minimumDuration->addItem(onboarding::minimumDurationTitle(minimum),
                                   import::minimumDurationRawValue(minimum));
    }
    connect(m_minimumDuration, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(import::kMinimumDurationKey.toString(),
                               m_minimumDuration->itemData(index).toString());
    });
    addRow(texts::kSkipShorterThan, m_minimumDuration);

    m_loudness = new QComboBox(block);
    // These items carry no data: item i stands for kAllLoudness[i], and both syncLoudness and
    // pickLoudness depend on that order.
    for (onboarding::Loudness loudness : onboarding::kAllLoudness) {
        m_loudness->addItem(onboarding::loudnessTitle(loudness));
    }
    connect(m_loudness, &QComboBox::activated, this, &OnboardingPage::pickLoudness);
    addRow(texts::kMatchLoudnessOnPlayback, m_loudness);
    return block;
}

QWidget* OnboardingPage::buildActions()
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);

    m_watch = new QCheckBox(texts::kKeepWatching, block);
    // A check box does not wrap its text, and a long one would ask for more width than the column
    // has. Ignoring the width hint lets the box take whatever the column gives.
    m_watch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_watch->setFont(theme::font12());
    ui::addPointingHandCursor(m_watch);
    // clicked, unlike toggled, stays silent when syncWatchFolder calls setChecked, so only the
    // user's own click is written to the preferences.
    connect(m_watch, &QCheckBox::clicked, this, [this](bool checked) {
        m_preferences.setValue(watch::texts::kWatchOnImportKey.toString(), checked);
    });
    m_secondaryText << m_watch;
    layout->addWidget(m_watch);

    m_chooseFolder = new FolderButton(block);
    connect(m_chooseFolder, &QAbstractButton::clicked, this, [this] {
        if (m_actions.importFolder) {
            m_actions.importFolder();
        }
    });
    // The alignment keeps the button at its size hint; without it the layout would stretch the
    // button, and the glow with it, across the column.
    layout->addWidget(m_chooseFolder, 0, Qt::AlignLeft);

    QLabel* tip = ui::plainLabel(texts::kDropTip, theme::font11(), block);
    tip->setWordWrap(true);
    m_tertiaryText << tip;
    layout->addWidget(tip);
    layout->addWidget(new Divider(block));

    m_help = new HelpLink(block);
    connect(m_help, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openUserGuide) {
            m_actions.openUserGuide();
        }
    });
    layout->addWidget(m_help, 0, Qt::AlignHCenter);
    return block;
}

// Finds the item by its stored raw value, not by title or position. findData gives -1 for a value
// no item carries, and the picker then shows no choice.
void OnboardingPage::syncMinimumDuration()
{
    const import::ImportMinimumDuration current = import::currentMinimumDuration(m_preferences);
    m_minimumDuration->setCurrentIndex(
        m_minimumDuration->findData(import::minimumDurationRawValue(current)));
}

void OnboardingPage::syncWatchFolder()
{
    m_watch->setChecked(watch::WatchFolderLogic::watchOnImport(m_preferences));
}

void OnboardingPage::syncLoudness()
{
    const onboarding::Loudness current = onboarding::loudnessFromSettings(m_preferences);
    const auto position =
        std::find(onboarding::kAllLoudness.begin(), onboarding::kAllLoudness.end(), current);
    // The distance from the start of the list is the item's index: the third entry gives 2.
    m_loudness->setCurrentIndex(int(position - onboarding::kAllLoudness.begin()));
}

void OnboardingPage::pickLoudness(int index)
{
    // Refuses -1 and anything past the end before the index is used on the list.
    if (index < 0 || index >= int(onboarding::kAllLoudness.size())) {
        return;
    }
    // The settings are written before the action is called, so an action that reads them finds the
    // new choice.
    onboarding::applyLoudness(m_preferences, onboarding::kAllLoudness[std::size_t(index)]);
    if (m_actions.applyLoudnessMatching) {
        m_actions.applyLoudnessMatching();
    }
}

// Colours the listed labels only. The badges, the card and the buttons look up the scheme each
// time they paint.
void OnboardingPage::applyScheme(const theme::Scheme& scheme)
{
    // The const view keeps the loop from detaching, and so copying, a shared Qt list.
    for (QWidget* w : std::as_const(m_primaryText)) {
        ui::setForeground(w, scheme.textPrimary);
    }
    for (QWidget* w : std::as_const(m_secondaryText)) {
        ui::setForeground(w, scheme.textSecondary);
    }
    for (QWidget* w : std::as_const(m_tertiaryText)) {
        ui::setForeground(w, scheme.textTertiary);
    }
}

void OnboardingPage::paintBackground(QPainter& painter)
{
    const theme::Scheme& s = scheme();
    painter.fillRect(rect(), s.bgCanvas);
    // The watermark is centred and at most 760 wide. On a page of 1000 × 700 the canvas is 760 ×
    // 220 and starts at (120, 240); on one 600 wide it fills the width and starts at x = 0. A page
    // lower than 220 gives a negative top, so the bars are cut at both ends.
    const QSizeF canvas(std::min<qreal>(width(), kWatermarkMaxWidth), kWatermarkHeight);
    const QPointF origin((width() - canvas.width()) / 2, (height() - canvas.height()) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(s.borderDefault, 0.2 + 0.1 * m_breath));
    for (const QRectF& bar : onboarding::watermarkBars(canvas)) {
        painter.drawRoundedRect(bar.translated(origin), 1, 1);
    }
}

void OnboardingPage::showEvent(QShowEvent* event)
{
    ThemedWidget::showEvent(event);
    // Each time the page comes on screen the loudness picker shows what the settings say now.
    syncLoudness();
    // Started once and never reset, so the phases go on from the first time the page was shown.
    // After a while hidden they pick up where the clock stands, not where they stopped.
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    m_animation.start();
}

void OnboardingPage::hideEvent(QHideEvent* event)
{
    ThemedWidget::hideEvent(event);
    // No frames are worked out while the page is hidden; showEvent starts the timer again.
    m_animation.stop();
}

void OnboardingPage::resizeEvent(QResizeEvent* event)
{
    ThemedWidget::resizeEvent(event);
    // The width comes from the page, not from the column's contents, and is fixed, so the labels
    // wrap to it and the column grows in height instead.
    m_column->setFixedWidth(onboarding::columnWidth(width()));
}

void OnboardingPage::tick()
{
    const double seconds = double(m_clock.elapsed()) / 1000;
    m_breath = onboarding::breathPhase(seconds);
    m_march = onboarding::marchPhase(seconds);
    // The casts hold because m_card is set to a FeatureCard in buildFeatureCard and m_column to a
    // Column in the constructor; putting another type there would break them without a compile
    // error.
    static_cast<FeatureCard*>(m_card)->setMarchPhase(m_march);
    static_cast<Column*>(m_column)->setGlow(m_chooseFolder, m_breath);
    // Just the watermark's band is repainted for each frame, not the whole page. It follows the
    // placement in paintBackground, so a change there has to be made here too.
    const int watermarkTop = (height() - kWatermarkHeight) / 2;
    update(QRect(0, watermarkTop, width(), kWatermarkHeight));
}

}  // namespace quelto::app
