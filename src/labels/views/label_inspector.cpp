/*
 * Runs the panel that edits one label and shows what the library knows about it: genres, artists,
 * track count and a frequency profile against a reference curve. The user's edits go through
 * editDraft() into a draft kept beside a base copy of the stored label; save() hands both to the
 * store, and the store's labelsChanged signal brings the stored label back through storeChanged().
 * Values derived from the library are worked out by refreshDerived() and put on screen by
 * showDraft(), showProfile() and showFooter(), so the refresh has to run before those. Spectra and
 * custom curves arrive later through futures, and a run counter drops answers that a newer request
 * has overtaken. Two small widgets serve the panel: a menu button that cuts its title to its
 * width, and a wrapping flow of clickable name chips.
 */
#include "labels/views/label_inspector.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "curves/views/frequency_curve_view.h"
#include "labels/label_keys.h"
#include "labels/label_type.h"
#include "labels/labels_view_model.h"
#include "labels/reference_curve.h"
#include "labels/scoring_strictness.h"
#include "labels/views/label_view_parts.h"
#include "ui/action_button.h"
#include "ui/genre_token_field.h"
#include "ui/info_row.h"
#include "ui/overlay_room.h"
#include "ui/painting.h"
#include "ui/plain_label.h"
#include "ui/text_elide.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/scheme_tints.h"
#include "ui/menu_names.h"
#include "ui/section_header_dot.h"
#include "ui/star_rating.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/text_styles.h"
#include "values/link_address.h"
#include "ui/wheel_guard.h"

namespace quelto::labels {
namespace theme = ui::theme;
namespace {

const QString kEmptyProfile = QStringLiteral(
    "No analyzed tracks for this label yet. Import tracks tagged with this label name, or assign "
    "tracks to it manually.");
const QString kEnDash = QStringLiteral("\u2013");

// Runs `done` with the future's result on `context`'s thread, never after `context` is gone.
template <class T, class F>
void whenFinished(QObject* context, QFuture<T> future, F done)
{
    // The watcher is a child of the context and the context is also the receiver, so destroying
    // the context removes the watcher and the connection together, and `done` cannot run on a dead
    // object.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        // Deferred deletion, because this runs inside the watcher's own signal and the next line
        // still reads its future. A cancelled future finishes too, without a result, which is why
        // the callers look at resultCount() before result().
        watcher->deleteLater();
        done(watcher->future());
    });
    // Set last, after the connection exists, so that a future which has already finished still
    // reports.
    watcher->setFuture(std::move(future));
}

// The figures' font, sized in pixels like every other text of the app.
QFont monoFont(double pixels)
{
    return theme::monospacedFont(pixels);
}

// Works on a copy of the palette and changes one role, so the other colours of the widget stay as
// they were.
void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Makes an empty shell: address, tooltip, cursor and colour come from setLink(), which showLinks()
// calls for each of the three buttons.
QToolButton* linkButton(const QString& symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(symbol);
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    return button;
}

// Puts the whole state of a link button in step with one optional address. Without an address the
// button is disabled, loses its tooltip and is drawn in the accent colour at a quarter of its
// opacity.
void setLink(QToolButton* button, const std::optional<QUrl>& url, const QString& help,
             const theme::Scheme& colors)
{
    button->setEnabled(url.has_value());
    button->setToolTip(url ? help : QString());
    button->setCursor(url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The address travels with the button as a dynamic property, and the click handler in
    // buildFieldSections() reads it from there. Without an address the value is an invalid
    // QVariant, which that handler checks with isValid().
    button->setProperty("link", url ? QVariant(*url) : QVariant());
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                              .arg(theme::withOpacity(colors.accent, url ? 1.0 : 0.25)
                                       .name(QColor::HexArgb)));
}

// Measuring, layout, eliding and painting of the chips share these numbers. The padding counts
// twice per chip, so a name 60 pixels wide gives a chip of 60 + 2 * 8 = 76 pixels.
constexpr int kChipSpacing = 6;
constexpr int kChipPaddingH = 8;
constexpr int kChipHeight = 22;

}  // namespace

// --- LabelCurvePicker ---

namespace {

// The size calculation and the shown text both use this prefix and the chevron. If one of them
// used other characters, the room worked out for the title would no longer match what is drawn.
const QString kPickerPrefix = QStringLiteral("vs ");
const QString kPickerChevron = QStringLiteral("  \u2304");

}  // namespace

LabelCurvePicker::LabelCurvePicker(QWidget* parent) : QToolButton(parent)
{
    // The button has no action of its own: a press opens the menu at once.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Its whole text's width at most; less where the row is narrower.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Keeps the full title as the source for every later cut. The accessible name carries it whole
// even when the button shows less, and the layout is told because both size hints depend on it.
void LabelCurvePicker::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(kPickerPrefix + title);
    updateGeometry();
    showTitle();
}

// Asks the style how large the button would be around a given text, whatever it shows at the
// moment. With an empty text the result is the frame, the padding and the two spaces alone, which
// showTitle() uses to find the room left for a title.
QSize LabelCurvePicker::sizeAround(const QString& text) const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // A space's width at either end, as QToolButton gives its text.
    const QSize content(
        ui::painting::textWidth(font(), text) + 2 * fontMetrics().horizontalAdvance(u' '),
        fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

// Measured from the full title and not from the text on the button. A hint taken from a cut title
// would shrink with it, and the button could not grow back when the row becomes wider.
QSize LabelCurvePicker::sizeHint() const
{
    return sizeAround(kPickerPrefix + m_title + kPickerChevron);
}

QSize LabelCurvePicker::minimumSizeHint() const
{
    // The minimum is the button with only an ellipsis for a title. A title narrower than the
    // ellipsis would make that larger than the preferred size, hence the smaller of the two
    // widths.
    const QSize whole = sizeHint();
    const QSize cut = sizeAround(kPickerPrefix + QStringLiteral("\u2026") + kPickerChevron);
    return {std::min(whole.width(), cut.width()), whole.height()};
}

void LabelCurvePicker::showTitle()
{
    // Until a layout sizes it, the button has Qt's default size, which says nothing of its room.
    ui::BoundName bound{m_title, {}};
    if (testAttribute(Qt::WA_Resized)) {
        // Room for the title is the button's width less its frame and less the fixed characters
        // around the title. With a width of 200, a frame of 26 and 40 for prefix and chevron, 134
        // pixels are left.
        const double room = width() - sizeAround(QString()).width() -
                            QFontMetricsF(font()).horizontalAdvance(kPickerPrefix + kPickerChevron);
        // A button narrower than its own frame and prefix gives a negative room, which is taken as
        // zero.
        bound = ui::boundName(font(), m_title, std::max(0.0, room));
    }
    // Stored before the ampersands are doubled, so it holds the title as the user reads it and not
    // the text given to Qt.
    m_shownTitle = bound.shown;
    QString escaped = bound.shown;  // a name's '&' is no mnemonic
    setText(kPickerPrefix + escaped.replace(u'&', QStringLiteral("&&")) + kPickerChevron);
    setToolTip(bound.toolTip);
}

void LabelCurvePicker::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    showTitle();
}

// The cut depends on font metrics and on the style's padding, so both kinds of change need a new
// hint and a new cut. The style sheet that showProfile() sets on the picker also arrives here, as
// a style change.
void LabelCurvePicker::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        showTitle();
    }
}

// --- ArtistChipFlow ---

ArtistChipFlow::ArtistChipFlow(QWidget* parent) : QWidget(parent)
{
    // Set before any name is measured: setNames() takes the widths from font(), and the painting
    // uses the same font.
    setFont(theme::font12());
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width, so the layout has to ask heightForWidth() instead
    // of relying on a fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Text is measured here once per list and only placed again on a resize. An unchanged list returns
// at once, which matters because showDraft() passes the names on each refresh.
void ArtistChipFlow::setNames(const QStringList& names)
{
    if (names == m_names) {
        return;
    }
    m_names = names;
    m_widths.clear();
    m_widths.reserve(size_t(names.size()));
    for (const QString& name : names) {
        m_widths.push_back(ui::painting::textWidth(font(), name) + 2 * kChipPaddingH);
    }
    // Placed right away, because a new list need not change the widget's size and then no resize
    // event would follow. This keeps m_rects at one entry per name, which painting and clicks
    // index by.
    layoutFor(width(), &m_rects);
    updateGeometry();
    update();
}

// Places chips left to right, starts a new row when the next one does not fit, and returns the
// height needed. In 200 pixels, chips of 90, 80 and 50 go to x 0, x 96 and, since 182 + 50 exceeds
// 200, to x 0 in a second row at y 28; the height is 28 + 22 = 50. With a null `rects` it only
// measures.
int ArtistChipFlow::layoutFor(int width, std::vector<QRect>* rects) const
{
    if (rects) {
        rects->clear();
        rects->reserve(m_widths.size());
    }
    const int available = std::max(width, 1);
    int x = 0;
    int y = 0;
    for (int w : m_widths) {
        // A name wider than the whole row gets a chip of the row's width, and shownName() elides
        // its text to fit.
        const int chip = std::min(w, available);
        // The check on x keeps the first chip of a row where it is; without it a chip could leave
        // an empty row behind it.
        if (x > 0 && x + chip > available) {
            x = 0;
            y += kChipHeight + kChipSpacing;
        }
        if (rects) {
            rects->emplace_back(x, y, chip, kChipHeight);
        }
        x += chip + kChipSpacing;
    }
    return m_widths.empty() ? 0 : y + kChipHeight;
}

QRect ArtistChipFlow::chipRect(int index) const
{
    // An index out of range gives a null rectangle, which shownName() turns into an empty string
    // before it touches the names.
    return index >= 0 && size_t(index) < m_rects.size() ? m_rects[size_t(index)] : QRect();
}

QString ArtistChipFlow::shownName(int index) const
{
    const QRect rect = chipRect(index);
    return rect.isNull() ? QString()
                         : ui::elidedText(font(), m_names[index],
                                                    rect.width() - 2 * kChipPaddingH);
}

int ArtistChipFlow::heightForWidth(int width) const
{
    // Layouts ask for widths the widget may never get, so this measures only and leaves the
    // rectangles in use alone.
    return layoutFor(width, nullptr);
}

QSize ArtistChipFlow::sizeHint() const
{
    // Measures at the current width once that exceeds 200, so the suggested height fits the rows
    // as they are and not those of a narrower flow.
    return {200, heightForWidth(std::max(width(), 200))};
}

void ArtistChipFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFor(width(), &m_rects);
}

void ArtistChipFlow::paintEvent(QPaintEvent* event)
{
    const ui::SchemePtr colors = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QRect dirty = event->rect();
    for (size_t i = 0; i < m_rects.size(); ++i) {
        const QRect& rect = m_rects[i];
        if (!rect.intersects(dirty)) {
            continue;
        }
        QPainterPath shape;
        // Moved in by half a pixel on each side, so the one-pixel outline falls on whole pixels
        // and stays inside the chip's rectangle.
        shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, colors->bgSurface2);
        painter.setPen(QPen(colors->borderDefault, 1));
        painter.drawPath(shape);
        painter.setPen(colors->textPrimary);
        painter.drawText(rect.adjusted(kChipPaddingH, 0, -kChipPaddingH, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, shownName(int(i)));
    }
}

// Hit testing uses the rectangles of the last layout; a release in a gap between chips does
// nothing. The loop ends with the signal, since a receiver may give this widget other names.
void ArtistChipFlow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].contains(at)) {
            Q_EMIT artistClicked(m_names[qsizetype(i)]);
            return;
        }
    }
}

// --- LabelInspectorView ---

LabelInspectorView::LabelInspectorView(Links links, QWidget* parent)
    : QWidget(parent), m_links(std::move(links))
{
    // All widgets have to exist before the scheme, the store or the curve request is hooked up,
    // because each of those paths ends in code that writes to them.
    build();
    // The palette set at build time stays through the application's palette change: the parts
    // take the new scheme's colours.
    ui::followApplicationScheme(this, [this] { followScheme(); });
    if (m_links.store) {
        connect(m_links.store, &LabelsViewModel::labelsChanged, this,
                &LabelInspectorView::storeChanged);
    }
    // Asked for once here and again by customCurvesChanged(). Until the answer is in,
    // activeCurve() resolves the stored key against the list as it stands.
    reloadCustomCurves();
}

LabelInspectorView::~LabelInspectorView() = default;

void LabelInspectorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange ||
        type == QEvent::StyleChange) {
        // Queued: the inspector sets its own palette, which is itself a palette change.
        QMetaObject::invokeMethod(this, &LabelInspectorView::followScheme, Qt::QueuedConnection);
    }
}

void LabelInspectorView::followScheme()
{
    // The same parts take the new colours: the scroll position, the focus and every typed
    // text (the genre not yet added too) stay as they are.
    if (m_tints.apply(ui::schemeFor(this))) {
        // The link buttons and the figures of the profile take their colours while they are being
        // shown, not through a registered tint, so they are shown again once apply() returns true.
        showLinks();
        showProfile();
    }
}

void LabelInspectorView::tint(ui::SchemeTints::Tint apply)
{
    m_tints.add(std::move(apply));
}

// Takes a pointer to a member of the scheme instead of a colour, so the same tint can read the
// matching colour from whichever scheme is applied later. The tint holds the bare label pointer;
// the panel hides and shows such parts and does not delete them.
QLabel* LabelInspectorView::themedLabel(const QString& text, const QFont& font,
                                        QColor theme::Scheme::*color, QWidget* parent)
{
    QLabel* label = ui::plainLabel(text, font, QColor(), parent);
    tint([label, color](const theme::Scheme& s) {
        setPaletteColor(label, QPalette::WindowText, s.*color);
    });
    return label;
}

QWidget* LabelInspectorView::themedDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    tint([line](const theme::Scheme& s) { setPaletteColor(line, QPalette::Window, s.borderDefault); });
    return line;
}

// Returns a reference, so the fallback for a panel without a track source is a static empty list
// that outlives the call.
const std::vector<storage::Track>& LabelInspectorView::tracks() const
{
    static const std::vector<storage::Track> none;
    return m_links.tracks ? m_links.tracks() : none;
}

void LabelInspectorView::setLabelId(const LabelId& id)
{
    if (!m_links.store) {
        return;
    }
    // Worked out before m_id is overwritten. After dropDraft() there is no current label, so even
    // the same id counts as another one and the draft starts afresh from the store.
    const bool sameLabel = m_hasLabel && id == m_id;
    m_id = id;
    // An id that the store does not hold matches nothing here, and the shown label and its draft
    // stay as they are.
    for (const Label& label : m_links.store->labels()) {
        if (label.id == id) {
            adoptStored(label, sameLabel);
            return;
        }
    }
}

void LabelInspectorView::storeChanged()
{
    if (m_hasLabel) {
        m_suggestionsStale = true;  // suggestions read every label's genres
        // When the label is found, adoptStored() already refreshes and shows it. The two calls
        // after this one also cover a label that is no longer in the store, whose genres and
        // counts may still have changed.
        setLabelId(m_id);
        refreshDerived();
        showDraft();
    }
}

void LabelInspectorView::adoptStored(const Label& stored, bool sameLabel)
{
    if (sameLabel) {
        // Timestamps have whole seconds: two writes in one second keep updatedAt, so every
        // publication is taken, not only a new updatedAt. Untouched fields follow the store.
        m_draft = rebaseLabelDraft(m_base, m_draft, stored);
        // Replaced only after the rebase, which compares the draft with the old base to tell the
        // fields the user touched from the others.
        m_base = stored;
    } else {
        m_base = stored;
        m_draft = stored;
        // A reference curve picked in the panel lasts only while its label is shown; another label
        // starts with the curve from the setting.
        m_override.reset();
    }
    // Set before the calls below, because refreshDerived(), showDraft() and reloadSpectra() all
    // return at once while there is no label.
    m_hasLabel = true;
    m_name->setText(m_base.name);
    refreshDerived();
    // A focused field of the same label keeps what is being typed; another label's fields show
    // its values.
    showDraft(sameLabel ? FocusedField::Keep : FocusedField::Rewrite);
    // Comes after refreshDerived(), which fills the list of tracks whose ids are requested here.
    reloadSpectra();
}

void LabelInspectorView::dropDraft()
{
    // The next setLabelId() starts from the stored label, even for the same id.
    m_hasLabel = false;
    m_draft = m_base;
    m_override.reset();
    m_genres->clearInput();
}

// show() and hide() both end in this virtual, so an explicit close drops the draft whichever of
// them the host uses.
void LabelInspectorView::setVisible(bool visible)
{
    if (!visible) {
        dropDraft();  // the host closed the inspector (a tab switch hides only its parents)
    }
    QWidget::setVisible(visible);
}

void LabelInspectorView::libraryChanged()
{
    m_suggestionsStale = true;
    refreshDerived();
    showDraft();
    reloadSpectra();
}

// Of all that is shown, a submission affects only whether the label may be deleted, so the footer
// is the one part shown again and the fields are left alone.
void LabelInspectorView::submissionsChanged()
{
    refreshDerived();
    showFooter();
}

void LabelInspectorView::customCurvesChanged()
{
    reloadCustomCurves();
}

// Nothing is cached from the setting: activeCurve() reads the stored key on each call. A curve
// picked in the panel still goes before it.
void LabelInspectorView::referenceSettingChanged()
{
    showProfile();
}

// Works out everything the panel takes from the library: locked genres, band means, artist names,
// track count and whether deleting is allowed. It uses the name in m_base, so a renamed label has
// to be adopted first, and it touches no widget.
void LabelInspectorView::refreshDerived()
{
    if (!m_hasLabel) {
        return;
    }
    const std::vector<storage::Track>& all = tracks();
    // One pass over the library for the label's own tracks; the locked genres and the band
    // means match more narrowly, always within these.
    const QString key = labelKeyTrimmed(m_base.name);
    // These pointers lead into the library's own list and are used only within this call. What has
    // to last longer is copied into m_labelFitTracks.
    std::vector<const storage::Track*> own;
    m_labelFitTracks.clear();
    for (const storage::Track& track : all) {
        if (track.label && hasLabelKeyTrimmed(*track.label, key)) {
            own.push_back(&track);
            m_labelFitTracks.push_back(FitTrack::of(track));
        }
    }
    m_locked = lockedGenresOfLabel(own, m_base.name);
    m_means = labelBandMeans(own, m_base.name);
    m_artistNames =
        m_links.artistsForLabel ? m_links.artistsForLabel(m_base.name) : QStringList();
    m_count = m_links.trackCountForLabel ? m_links.trackCountForLabel(m_base.name) : 0;
    // A label can be deleted only when no track carries it and no live submission refers to it. A
    // missing callback counts as zero tracks or as no submission.
    m_canDelete = m_count == 0 &&
                  !(m_links.hasLiveSubmission && m_links.hasLiveSubmission(m_base.id));
}

// Names the state for which spectra were requested: label, its update time and the size of the
// library. While this text stays equal, reloadSpectra() asks for nothing.
QString LabelInspectorView::spectraKey() const
{
    return m_base.id.value + QLatin1Char('|') + m_base.updatedAt + QLatin1Char('|') +
           QString::number(tracks().size());
}

void LabelInspectorView::reloadSpectra()
{
    if (!m_hasLabel || !m_links.loadSpectra) {
        return;
    }
    const QString key = spectraKey();
    if (key == m_spectraKeyLoaded) {
        return;
    }
    // Remembered when the request starts and not when it ends, so further refreshes during the
    // load do not start the same request again.
    m_spectraKeyLoaded = key;
    QSet<QString> ids;
    for (const FitTrack& track : m_labelFitTracks) {
        ids.insert(track.id);
    }
    // Each request takes the next number, and its answer counts only while that number is still
    // the latest. If run 1 for one label answers after run 2 for another has begun, 1 differs from
    // 2 and the late answer is dropped.
    const quint64 run = ++m_spectraRun;
    whenFinished(this, m_links.loadSpectra(std::move(ids)), [this, run](QFuture<SpectrumMap> done) {
        if (run != m_spectraRun || done.resultCount() == 0) {
            return;  // a newer key asked meanwhile
        }
        m_spectra = done.result();
        showProfile();
        Q_EMIT spectraLoaded();
    });
}

void LabelInspectorView::reloadCustomCurves()
{
    if (!m_links.fetchCustomCurves) {
        return;
    }
    const quint64 run = ++m_curvesRun;
    whenFinished(this, m_links.fetchCustomCurves(),
                 [this, run](QFuture<Result<QList<CustomReferenceCurve>>> done) {
                     if (run != m_curvesRun) {
                         return;
                     }
                     // A cancelled request or an error empties the list, whereas a spectra request
                     // without a result leaves the earlier spectra in place. The profile is shown
                     // either way, because the stored key may now resolve to another curve.
                     const bool ok = done.resultCount() > 0 && done.result().has_value();
                     m_customCurves = ok ? *done.result() : QList<CustomReferenceCurve>();
                     showProfile();
                     Q_EMIT customCurvesLoaded();
                 });
}

// A curve picked in the panel wins; otherwise the stored key is resolved against the loaded custom
// curves, and without a callback for that key the default curve is used.
curves::ActiveCurve LabelInspectorView::activeCurve() const
{
    if (m_override) {
        return *m_override;
    }
    const QString stored =
        m_links.storedCurveKey ? m_links.storedCurveKey() : QString::fromLatin1(kDefaultReferenceCurve);
    return curves::ActiveCurve::resolve(stored, m_customCurves);
}

void LabelInspectorView::selectBuiltInCurve(ReferenceCurve curve)
{
    // Cleared first, so that activeCurve() answers with the setting and not with the previous
    // pick. With curve A in the setting, picking B makes an override; picking A again makes none,
    // and the panel follows the setting from then on.
    m_override.reset();
    const curves::ActiveCurve setting = activeCurve();
    if (reference_curve::rawValue(curve) != setting.storageKey()) {
        m_override = curves::ActiveCurve::builtIn(curve);
    }
    showProfile();
}

void LabelInspectorView::selectCustomCurve(const CustomReferenceCurve& curve)
{
    m_override.reset();
    const curves::ActiveCurve setting = activeCurve();
    // A custom curve's storage key is the prefix followed by its id, so the same form is built
    // here for the comparison with the setting.
    if (QString::fromLatin1(kCustomCurvePrefix) + curve.id != setting.storageKey()) {
        m_override = curves::ActiveCurve::custom(curve);
    }
    showProfile();
}

// The single way from an editor into the draft. Filling an editor can emit the same signal as
// typing, and without the guard the panel would record its own output as an edit.
void LabelInspectorView::editDraft(const std::function<void(Label&)>& edit)
{
    if (m_showingDraft) {
        return;  // the fields are being filled from the draft
    }
    edit(m_draft);
    showLinks();  // the link buttons follow the text being edited
}

void LabelInspectorView::showLinks()
{
    const theme::Scheme& colors = *ui::schemeFor(this);
    // Read from the draft and not from the stored label, so a button opens the address as typed,
    // before it is saved.
    setLink(m_websiteLink, normalizedLinkURL(m_draft.websiteURL),
            QStringLiteral("Open website in browser"), colors);
    setLink(m_emailLink, mailtoURL(m_draft.submissionEmail), QStringLiteral("Compose new email"),
            colors);
    setLink(m_submissionLink, normalizedLinkURL(m_draft.submissionURL),
            QStringLiteral("Open submission URL in browser"), colors);
}

void LabelInspectorView::save()
{
    if (!m_hasLabel || !m_links.store) {
        return;
    }
    // Normalized in the draft itself, before the fields are shown and the store is called, so the
    // screen and the stored label get the same text.
    m_draft.websiteURL = normalizedLinkText(m_draft.websiteURL);
    m_draft.submissionURL = normalizedLinkText(m_draft.submissionURL);
    // Every field shows what is being stored, the focused one too.
    showDraft(FocusedField::Rewrite);
    // The store gets both copies, because the difference between them is what the user changed.
    // m_base stays as it is here; the stored label comes back through labelsChanged and
    // adoptStored().
    m_links.store->updateChangedFields(m_base, m_draft);
}

// Goes back to the last label taken from the store without asking the store again. A reference
// curve picked in the panel is no part of the draft and stays.
void LabelInspectorView::discard()
{
    m_draft = m_base;
    showDraft(FocusedField::Rewrite);
}

void LabelInspectorView::confirmDelete()
{
    if (!m_hasLabel || !m_canDelete) {
        return;
    }
    ui::Confirmation confirmation;
    confirmation.title = QStringLiteral("Delete \"%1\"?").arg(m_base.name);
    confirmation.name = m_base.name;
    confirmation.message = QStringLiteral("This removes the label record. Tracks are not affected.");
    confirmation.confirmTitle = QStringLiteral("Delete");
    confirmation.cancelTitle = QStringLiteral("Cancel");
    // The store, the callback and the id are copied for the lambda, which does not capture `this`:
    // onClose comes first and may take the inspector away before deleteLabel() is called.
    LabelsViewModel* store = m_links.store;
    const std::function<void()> onClose = m_links.onClose;
    const LabelId id = m_base.id;
    ui::openConfirmation(this, confirmation, [store, onClose, id] {
        if (onClose) {
            onClose();  // the host removes the inspector before the delete runs
        }
        if (store) {
            store->deleteLabel(id);
        }
    });
}

QStringList LabelInspectorView::bandFigures() const
{
    QStringList figures;
    for (QLabel* label : m_bandValues) {
        figures << label->text();
    }
    return figures;
}

// --- building ---

void LabelInspectorView::build()
{
    // Has to come before any part is built, since the notes editor further down dereferences
    // m_tints.applied().
    m_tints.apply(ui::schemeFor(this));
    tint([this](const theme::Scheme& s) { setPalette(ui::paletteFor(s)); });
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    // The headline: at most two lines, the second ending in an ellipsis when the name goes on.
    m_name = new LineLimitedLabel(2, header);
    m_name->setFont(theme::font13Semibold());
    tint([this](const theme::Scheme& s) {
        setPaletteColor(m_name, QPalette::WindowText, s.textPrimary);
    });
    // The close button: the "xmark" symbol in the callout size, quiet (textTertiary), no help.
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setFont(ui::symbols::font(ui::symbols::pixelSizeFor(ui::text_styles::callout())));
    close->setText(ui::symbols::glyph(u"xmark"));
    close->setAccessibleName(QStringLiteral("Close"));
    tint([close](const theme::Scheme& s) {
        setPaletteColor(close, QPalette::ButtonText, s.textTertiary);
    });
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] {
        // Dropped before the host is told, so nothing here touches the panel after onClose has
        // run.
        dropDraft();
        if (m_links.onClose) {
            m_links.onClose();
        }
    });
    headerRow->addWidget(m_name, 1, Qt::AlignTop);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(themedDivider(this));

    auto* scroll = new QScrollArea(this);
    // The sections follow the width of the viewport. As the horizontal scroll bar is off, rows
    // have to wrap, shrink or cut their text to fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::keepWheelForScrolling(scroll);
    // The panel only scrolls: a click on it, or on a button that takes no click focus (a chip's
    // remove button), leaves the keyboard where the user had it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(buildFieldSections());
    column->addWidget(scroll, 1);
    column->addWidget(themedDivider(this));

    auto* footer = new QWidget(this);
    footer->setAutoFillBackground(true);
    tint([footer](const theme::Scheme& s) {
        setPaletteColor(footer, QPalette::Window, s.bgSurface);
    });
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 12, 12, 12);
    footerRow->setSpacing(8);
    m_delete = new QPushButton(QStringLiteral("Delete Label"), footer);
    m_delete->setFont(theme::font12());
    m_delete->setToolTip(QStringLiteral("Delete this label"));
    m_delete->setCursor(Qt::PointingHandCursor);
    tint([this](const theme::Scheme& s) {
        m_delete->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 8px 12px; }")
                .arg(s.error.name(), theme::withOpacity(s.error, 0.1).name(QColor::HexArgb),
                     theme::withOpacity(s.error, 0.3).name(QColor::HexArgb)));
    });
    connect(m_delete, &QPushButton::clicked, this, &LabelInspectorView::confirmDelete);
    m_discard = new ui::NeutralActionButton(QStringLiteral("Discard"), footer);
    m_save = new ui::PrimaryActionButton(QStringLiteral("Save"), std::nullopt,
                                         ui::ActionButton::Size::Compact, footer);
    connect(m_discard, &ui::ActionButton::triggered, this, &LabelInspectorView::discard);
    connect(m_save, &ui::ActionButton::triggered, this, &LabelInspectorView::save);
    // "Delete Label", space, "Discard", "Save" when the label can go; else "Discard", space,
    // "Save". One of the two gaps shows.
    const auto gap = [footer] {
        auto* space = new QWidget(footer);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    };
    m_deleteGap = gap();
    m_discardGap = gap();
    footerRow->addWidget(m_delete);
    footerRow->addWidget(m_deleteGap, 1);
    footerRow->addWidget(m_discard);
    footerRow->addWidget(m_discardGap, 1);
    footerRow->addWidget(m_save);
    column->addWidget(footer);
    ui::OverlayRoom::markFloor(footer);  // a floating card rests above its buttons
    showFooter();
}

// Builds the editors and returns them in a widget without a parent, which the scroll area takes
// over. Each editor is wired in both directions: its signal goes through editDraft() into the
// draft, and bindText() or showDraft() brings the draft back to the screen.
QWidget* LabelInspectorView::buildFieldSections()
{
    auto* sections = new QWidget;
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    // Puts a divider before each section but the first and gives the content its margins, so the
    // sections stay evenly spaced in whatever order they are added.
    const auto addSection = [&](QLayout* content) {
        if (!first) {
            column->addWidget(themedDivider(sections));
        }
        first = false;
        auto* holder = new QWidget(sections);
        content->setContentsMargins(12, 12, 12, 12);
        holder->setLayout(content);
        column->addWidget(holder);
        return holder;
    };
    // A width of 0 keeps the natural size of the text. Tempo, Type and Rating all pass 56, which
    // lines up the controls to their right.
    const auto caption = [&](const QString& text, int width = 0) {
        QLabel* label = themedLabel(text, theme::font12(), &theme::Scheme::textSecondary, sections);
        if (width > 0) {
            label->setFixedWidth(width);
        }
        return label;
    };

    // Genres
    auto* genres = new QVBoxLayout;
    genres->setSpacing(4);
    genres->addWidget(caption(QStringLiteral("Genres")));
    m_genres = new ui::GenreTokenField({}, {}, QStringLiteral("Add genre\u2026"), sections);
    connect(m_genres, &ui::GenreTokenField::rawStringEdited, this, [this](const QString& raw) {
        editDraft([&](Label& d) { d.genres = optionalTextFromEdit(raw); });
    });
    // Every label's genres and the library's, the same for whichever label is shown: worked out
    // when the user first types a genre after a change, not on each opening (50,000 tracks).
    connect(m_genres, &ui::GenreTokenField::suggestionsWanted, this, [this] {
        // A refresh only marks the suggestions as stale; the walk over all tracks happens here,
        // once, and further requests return until the next change.
        if (!m_suggestionsStale) {
            return;
        }
        const std::vector<Label> none;
        m_suggestions = labelGenreSuggestions(tracks(), m_links.store ? m_links.store->labels() : none);
        m_suggestionsStale = false;
        m_genres->setSuggestions(m_suggestions);
    });
    genres->addWidget(m_genres);
    addSection(genres);

    // Tempo
    auto* tempo = new QHBoxLayout;
    tempo->setSpacing(8);
    tempo->addWidget(caption(QStringLiteral("Tempo"), 56));
    // The pointer to member lets the low and the high field share one builder. QLineEdit emits
    // textEdited for typing but not for setText(), so showing the draft does not come back as an
    // edit.
    const auto tempoEdit = [&](const QString& placeholder, std::optional<qint64> Label::*field) {
        auto* edit = new QLineEdit(sections);
        edit->setPlaceholderText(placeholder);
        edit->setFont(theme::font12());
        tint([edit](const theme::Scheme& s) { edit->setStyleSheet(textBoxStyle(s, s.borderDefault)); });
        edit->setFixedWidth(70 + 24);  // the text area and the side insets
        edit->setAlignment(Qt::AlignCenter);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            editDraft([&](Label& d) { d.*field = optionalWholeNumberFromEdit(text); });
        });
        bindText(edit, [field](const Label& d) { return wholeNumberText(d.*field); },
                 [edit] { return edit->text(); }, [edit](const QString& text) { edit->setText(text); });
        return edit;
    };
    m_tempoLow = tempoEdit(QStringLiteral("Low"), &Label::tempoLow);
    m_tempoHigh = tempoEdit(QStringLiteral("High"), &Label::tempoHigh);
    tempo->addWidget(m_tempoLow);
    tempo->addWidget(themedLabel(kEnDash, theme::font13(), &theme::Scheme::textSecondary, sections));
    tempo->addWidget(m_tempoHigh);
    tempo->addStretch(1);
    addSection(tempo);

    // Contacts and links
    auto* contacts = new QVBoxLayout;
    contacts->setSpacing(8);
    const auto row = [&](const QString& label, std::optional<QString> Label::*field,
                         QToolButton* link = nullptr) {
        auto* info = new ui::InfoRow(label, 110, link, sections);
        connect(info, &ui::InfoRow::textEdited, this, [this, field](const QString& text) {
            editDraft([&](Label& d) { d.*field = optionalTextFromEdit(text); });
        });
        bindText(info->lineEdit(), [field](const Label& d) { return (d.*field).value_or(QString()); },
                 [info] { return info->text(); }, [info](const QString& text) { info->setText(text); });
        if (link) {
            connect(link, &QToolButton::clicked, this, [this, link] {
                // Read at the time of the click, so the address is the one setLink() stored last
                // and not the one present when the row was built.
                const QVariant url = link->property("link");
                if (url.isValid() && m_links.openLink) {
                    m_links.openLink(url.toUrl());
                }
            });
        }
        contacts->addWidget(info);
        return info;
    };
    // Created before the rows, because row() places the button and connects its click while it
    // builds the row.
    m_websiteLink = linkButton(QStringLiteral("\u2197"), sections);
    m_emailLink = linkButton(QStringLiteral("\u2709"), sections);
    m_submissionLink = linkButton(QStringLiteral("\u2197"), sections);
    m_location = row(QStringLiteral("Location"), &Label::location);
    m_website = row(QStringLiteral("Website URL"), &Label::websiteURL, m_websiteLink);
    m_owner = row(QStringLiteral("Owner"), &Label::labelOwner);
    m_arName = row(QStringLiteral("A&R Name"), &Label::arName);
    m_email = row(QStringLiteral("Submission Email"), &Label::submissionEmail, m_emailLink);
    m_submissionURL = row(QStringLiteral("Submission URL"), &Label::submissionURL, m_submissionLink);
    addSection(contacts);

    // Type and rating
    auto* typeAndRating = new QVBoxLayout;
    typeAndRating->setSpacing(8);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(caption(QStringLiteral("Type"), 56));
    m_type = new QComboBox(sections);
    // The first entry stands for no type and shifts the others by one: index 3 is
    // kAllLabelTypes[2]. showDraft() adds the same one on the way back, so this entry has to stay
    // first.
    m_type->addItem(kEnDash);
    for (LabelType type : kAllLabelTypes) {
        m_type->addItem(labelTypeDisplayName(type), labelTypeRawValue(type));
    }
    m_type->setCursor(Qt::PointingHandCursor);
    // QComboBox emits activated only for a choice by the user; setCurrentIndex() in showDraft()
    // does not trigger it.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        editDraft([&](Label& d) {
            d.labelType = index <= 0 ? std::nullopt
                                     : std::optional<LabelType>(kAllLabelTypes[size_t(index - 1)]);
        });
    });
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    typeAndRating->addLayout(typeRow);
    auto* ratingRow = new QHBoxLayout;
    ratingRow->addWidget(caption(QStringLiteral("Rating"), 56));
    m_rating = new ui::StarRatingView(0, true, theme::fontBody(), sections);
    connect(m_rating, &ui::StarRatingView::ratingEdited, this,
            [this](int rating) { editDraft([&](Label& d) { d.rating = rating; }); });
    ratingRow->addWidget(m_rating);
    ratingRow->addStretch(1);
    typeAndRating->addLayout(ratingRow);
    addSection(typeAndRating);

    // Frequency profile
    auto* profile = new QVBoxLayout;
    profile->setSpacing(8);
    profile->addWidget(buildProfileSection());
    profile->setContentsMargins(0, 0, 0, 0);
    addSection(profile);

    // Artists in library
    auto* artists = new QVBoxLayout;
    artists->setSpacing(6);
    artists->addWidget(caption(QStringLiteral("Artists in library")));
    // This dash and the chip flow take turns: showDraft() shows one of them, depending on whether
    // the label has artists.
    m_noArtists = themedLabel(kEnDash, theme::font12(), &theme::Scheme::textTertiary, sections);
    artists->addWidget(m_noArtists);
    m_artists = new ArtistChipFlow(sections);
    connect(m_artists, &ArtistChipFlow::artistClicked, this, [this](const QString& name) {
        if (m_links.viewArtistInLibrary) {
            m_links.viewArtistInLibrary(name);
        }
    });
    artists->addWidget(m_artists);
    addSection(artists);

    // Track count
    auto* count = new QHBoxLayout;
    m_trackCount = caption(QString());
    count->addWidget(m_trackCount);
    count->addStretch(1);
    addSection(count);

    // Notes
    auto* notes = new QVBoxLayout;
    notes->setSpacing(4);
    notes->addWidget(caption(QStringLiteral("Notes")));
    m_notes = notesEditor(*m_tints.applied(), sections);
    tint([this](const theme::Scheme& s) { m_notes->setStyleSheet(notesEditorStyle(s)); });
    m_notes->setFixedHeight(90);
    // Unlike textEdited of a line edit, this signal also fires when the program sets the text. The
    // setter made by bindText() therefore raises m_showingDraft, and editDraft() then ignores the
    // call.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        editDraft([&](Label& d) { d.notes = optionalTextFromEdit(text); });
    });
    bindText(m_notes, [](const Label& d) { return d.notes.value_or(QString()); },
             [this] { return m_notes->toPlainText(); },
             [this](const QString& text) { m_notes->setPlainText(text); });
    notes->addWidget(m_notes);
    addSection(notes);
    column->addStretch(1);
    return sections;
}

// Creates the widgets for both states, with a profile and without one; showProfile() decides on
// each call which of them are visible.
QWidget* LabelInspectorView::buildProfileSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    headerRow->addWidget(new ui::SectionHeaderDot(8, section));
    QFont titleFont = theme::font13();
    titleFont.setWeight(QFont::Medium);
    headerRow->addWidget(themedLabel(QStringLiteral("Label Frequency Profile"), titleFont,
                                     &theme::Scheme::textPrimary, section));
    headerRow->addStretch(1);
    column->addLayout(headerRow);

    auto* pickerRow = new QHBoxLayout;
    m_curvePicker = new LabelCurvePicker(section);
    m_curvePicker->setFont(monoFont(12));
    m_curvePicker->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(m_curvePicker);
    menu->setToolTipsVisible(true);  // a long curve name, cut, is whole in its tooltip
    // The menu is filled anew on each opening, so its check marks and custom curves match the
    // state at that moment. clear() deletes the old actions, and their connections go with them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const curves::ActiveCurve active = activeCurve();
        for (ReferenceCurve curve : reference_curve::allCases()) {
            QAction* action = menu->addAction(reference_curve::title(curve));
            action->setCheckable(true);
            action->setChecked(active.asBuiltIn() && *active.asBuiltIn() == curve);
            connect(action, &QAction::triggered, this, [this, curve] { selectBuiltInCurve(curve); });
        }
        if (!m_customCurves.isEmpty()) {
            menu->addSeparator();
            for (const CustomReferenceCurve& curve : m_customCurves) {
                QAction* action = menu->addAction(QString());
                ui::setMenuEntryName(action, menu->font(), curve.name);
                action->setCheckable(true);
                action->setChecked(active.asCustom() && active.asCustom()->id == curve.id);
                // The lambda keeps its own copy of the curve, since the list may be replaced by a
                // reload before the entry is chosen.
                connect(action, &QAction::triggered, this,
                        [this, curve] { selectCustomCurve(curve); });
            }
        }
    });
    m_curvePicker->setMenu(menu);
    pickerRow->addWidget(m_curvePicker);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);

    m_chart = new curves::FrequencyCurveView(section);
    column->addWidget(m_chart);
    m_caption = themedLabel(QString(), theme::font11(), &theme::Scheme::textTertiary, section);
    column->addWidget(m_caption);
    // The three cells share one holder, so the row can be hidden in one step when there is no
    // profile.
    m_bandRow = new QWidget(section);
    auto* bands = new QHBoxLayout(m_bandRow);
    bands->setContentsMargins(0, 4, 0, 0);
    bands->setSpacing(16);
    const QString names[3] = {QStringLiteral("Low"), QStringLiteral("Mid"), QStringLiteral("High")};
    for (int b = 0; b < 3; ++b) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(themedLabel(names[b], theme::font11(), &theme::Scheme::textTertiary, m_bandRow),
                        0, Qt::AlignHCenter);
        // Coloured by showProfile(), which a scheme change runs again.
        m_bandValues[b] = ui::plainLabel(kEnDash, monoFont(12.5), QColor(), m_bandRow);
        cell->addWidget(m_bandValues[b], 0, Qt::AlignHCenter);
        bands->addLayout(cell, 1);
    }
    column->addWidget(m_bandRow);
    m_emptyProfile = themedLabel(kEmptyProfile, theme::font12(), &theme::Scheme::textSecondary, section);
    m_emptyProfile->setWordWrap(true);
    // The nested section does not pass height-for-width up: room for the wrapped lines.
    m_emptyProfile->setMinimumHeight(m_emptyProfile->fontMetrics().lineSpacing() * 4 + 16);
    column->addWidget(m_emptyProfile);
    return section;
}

// --- showing ---

void LabelInspectorView::showDraft(FocusedField focused)
{
    if (!m_hasLabel) {
        return;
    }
    // Stays up while the fields are filled, so signals from setters do not reach the draft through
    // editDraft(). It has to come down again before the function ends, or later typing would be
    // ignored.
    m_showingDraft = true;
    m_name->setText(m_base.name);
    m_genres->setSuggestions(m_suggestions);
    m_genres->setLockedGenres(m_locked);
    // Written only when the text differs, so a refresh leaves the field alone while it already
    // shows the draft.
    if (m_genres->rawString() != m_draft.genres.value_or(QString())) {
        m_genres->setRawString(m_draft.genres.value_or(QString()));
    }
    // The field the user is in keeps what is being typed ("12." is not rewritten while typed);
    // it shows the draft once the user leaves it, or when the draft is saved or replaced. A
    // genre typed and not yet added belongs to the draft it was typed for: it goes with it.
    if (focused == FocusedField::Rewrite) {
        m_boundTexts.showAll();
        m_genres->clearInput();
    } else {
        m_boundTexts.followRepublish();
    }
    m_type->setCurrentIndex(m_draft.labelType ? labelTypePosition(*m_draft.labelType) + 1 : 0);
    m_rating->setRating(int(m_draft.rating));
    m_showingDraft = false;
    showLinks();

    m_noArtists->setVisible(m_artistNames.isEmpty());
    m_artists->setVisible(!m_artistNames.isEmpty());
    m_artists->setNames(m_artistNames);
    m_trackCount->setText(trackCountLine(m_count));
    showProfile();
    showFooter();
}

void LabelInspectorView::bindText(QWidget* editor, std::function<QString(const Label&)> readBack,
                                  std::function<QString()> text,
                                  std::function<void(const QString&)> setText)
{
    // The value is read from m_draft at each call and not captured here, so a later refresh sees
    // the draft as it is then.
    m_boundTexts.add({editor, [this, readBack] { return readBack(m_draft); }, std::move(text),
                      [this, setText](const QString& shown) {
                          // The earlier value is kept and put back. Inside showDraft() the flag is
                          // already up and must stay up after this field; when a field is
                          // rewritten on its own, it comes down again.
                          const bool showing = std::exchange(m_showingDraft, true);  // not an edit
                          setText(shown);
                          m_showingDraft = showing;
                      },
                      {}});
}

void LabelInspectorView::showProfile()
{
    const theme::Scheme& colors = *ui::schemeFor(this);
    const curves::ActiveCurve active = activeCurve();
    // A curve is either custom or built in, so without a custom one the built-in value can be
    // dereferenced.
    const QString title = active.asCustom() ? active.asCustom()->name
                                            : reference_curve::title(*active.asBuiltIn());
    m_curvePicker->setTitle(title);
    // The text takes the accent colour while a curve picked here overrides the setting. The
    // style's own menu arrow is hidden, because the title already ends in a chevron.
    m_curvePicker->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 0.5px solid %3; "
                       "border-radius: 6px; padding: 3px 8px; } "
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg((m_override ? colors.accent : colors.textSecondary).name(),
                 theme::withOpacity(colors.textTertiary, 0.1).name(QColor::HexArgb),
                 theme::withOpacity(colors.borderDefault, 0.5).name(QColor::HexArgb)));

    // Built again on each call from the label's tracks and the spectra loaded so far. Without a
    // label the profile is empty, has no median and leads to the explanatory text below.
    const LabelProfile profile =
        m_hasLabel ? buildLabelProfile(m_base.name, m_labelFitTracks, m_spectra,
                                       m_links.strictness ? m_links.strictness()
                                                          : ScoringStrictness::Balanced)
                   : LabelProfile{};
    const bool hasProfile = profile.median.has_value();
    m_chart->setVisible(hasProfile);
    m_caption->setVisible(hasProfile);
    m_bandRow->setVisible(hasProfile);
    m_emptyProfile->setVisible(!hasProfile);
    // Nothing further is updated: the chart, caption and figures are hidden and get new values
    // before they are next shown.
    if (!hasProfile) {
        return;
    }
    std::optional<std::vector<double>> variance;
    // The chart gets a variance only from three tracks on, as the square of each spread value: 1.5
    // becomes 2.25. With one or two tracks the median is drawn without it.
    if (profile.trackCount >= 3 && profile.spread) {
        variance.emplace();
        for (double s : *profile.spread) {
            variance->push_back(s * s);
        }
    }
    m_chart->setCurves(std::vector<double>(profile.median->begin(), profile.median->end()),
                       active.bands(), std::nullopt, variance);
    m_caption->setText(profileCaption(profile.trackCount));
    const double means[3] = {m_means.low, m_means.mid, m_means.high};
    // Means, shares, the captions made in buildProfileSection() and m_bandValues all run low, mid,
    // high; the loop pairs them by index, so a change of order has to be made in all of them.
    const double shares[3] = {active.lowShare(), active.midShare(), active.highShare()};
    for (int b = 0; b < 3; ++b) {
        // No value means there is no figure to show, and the band then gets a dash in the ordinary
        // text font instead of the monospaced one.
        const std::optional<double> db = bandDeviationDb(means[b], shares[b]);
        m_bandValues[b]->setText(db ? deviationText(*db) : kEnDash);
        m_bandValues[b]->setFont(db ? monoFont(12.5) : theme::font12());
        // A missing figure's dash is quieter than a figure.
        QPalette palette = m_bandValues[b]->palette();
        palette.setColor(QPalette::WindowText, db ? colors.textPrimary : colors.textTertiary);
        m_bandValues[b]->setPalette(palette);
    }
}

// Relies on m_canDelete from the last refreshDerived(). Exactly one of the two gaps is visible, so
// Save stays at the right edge whether or not the delete button is there.
void LabelInspectorView::showFooter()
{
    m_delete->setVisible(m_canDelete);
    m_deleteGap->setVisible(m_canDelete);
    m_discardGap->setVisible(!m_canDelete);
}

}  // namespace quelto::labels
