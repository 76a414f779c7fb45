/*
 * Builds a page of sample controls for one colour scheme, or one page for each scheme. buildPage()
 * makes the page and its artwork source, lets the add functions append their samples to one
 * vertical column in reading order, then adds the callers' sections. The scheme reaches the
 * samples in two ways: as colours handed over while they are built, and as an override on the page
 * that custom-painted samples look up when they paint. Sizing comes last, since the height depends
 * on everything in the column at the fixed page width.
 */
#include "ui/views/gallery.h"

#include <QFuture>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "storage/artwork_cache.h"
#include "ui/action_button.h"
#include "ui/empty_state_view.h"
#include "ui/filter_dropdown.h"
#include "ui/flow_layout.h"
#include "ui/genre_token_field.h"
#include "ui/info_row.h"
#include "ui/input_box.h"
#include "ui/more_filters_label.h"
#include "ui/row_tint.h"
#include "ui/section_header_dot.h"
#include "ui/star_rating.h"
#include "ui/suggesting_info_row.h"
#include "ui/tag_chip.h"
#include "ui/theme_environment.h"
#include "ui/track_artwork_thumbnail.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/disclosure.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/soft_shadow.h"
#include "ui/views/text_styles.h"
#include "ui/waveform_view.h"

namespace quelto::ui::gallery {

namespace {

using namespace Qt::StringLiterals;

// GalleryArtwork stores the cover under this id and addMedia() asks for the same id, so both must
// use this constant for the lookup to hit the cache.
const QString kArtworkTrack = u"gallery-artwork"_s;
const QString kArtworkPath = u"Artwork/gallery.jpg"_s;

// The artwork the page's thumbnails show: a cover already in the cache, so nothing is read from
// disk, and a track without artwork for the placeholder.
class GalleryArtwork final : public QObject {
public:
    // Paints the cover in memory, then puts it in the cache. The loader is built on m_cache, while
    // the cache is filled only here in the body, so the cover must be inserted before a thumbnail
    // asks for it.
    explicit GalleryArtwork(QObject* parent) : QObject(parent), m_loader(m_cache, QString())
    {
        QImage cover(112, 112, QImage::Format_RGB32);
        QPainter painter(&cover);
        QLinearGradient gradient(0, 0, 112, 112);
        gradient.setColorAt(0, QColor(0xF2, 0x6B, 0x3A));
        gradient.setColorAt(1, QColor(0x3A, 0x2C, 0x8F));
        // A QImage made from a size alone has uninitialised pixels; the gradient covers the whole
        // image, so none of them stay visible.
        painter.fillRect(cover.rect(), gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(QPointF(56, 56), 22, 22);
        // Painting ends before the image is copied, so m_cover and the cache can share the
        // finished pixels instead of forcing a copy of an image still being painted.
        painter.end();
        m_cover = cover;
        m_cache.insert(kArtworkTrack, cover);
    }

    library::ArtworkLoader& loader() { return m_loader; }
    const QImage& cover() const { return m_cover; }

private:
    // Must stay declared before m_loader: members are initialised in this order, and the loader is
    // constructed from the cache.
    library::ArtworkCache m_cache;
    library::ArtworkLoader m_loader;
    QImage m_cover;
};

// Makes 200 peaks by a fixed formula, so each build of the page gets the same waveform.
QByteArray samplePeaks()
{
    QByteArray peaks(200, 0);
    for (int i = 0; i < peaks.size(); ++i) {
        // Gives values from 40 to 239 in a jagged order: i = 1 gives 77, i = 5 gives 225, and i =
        // 6 wraps round to 62. Because 37 and 200 share no factor, no value repeats within the 200
        // peaks. Values above 127 fit the byte only when it is read as unsigned.
        peaks[i] = char(40 + (i * 37) % 200);
    }
    return peaks;
}

// A caption over a group of samples.
QLabel* caption(const QString& text)
{
    // Made without a parent; adding it to the page's column gives it one.
    auto* label = new QLabel(text);
    label->setFont(text_styles::headline());
    return label;
}

// Rows as the list tables draw them through their delegates: plain, hovered and selected, with
// the row tint's three text colours, the rating cell, artwork and waveform.
class TableRowsSample final : public QWidget {
public:
    // Keeps its own cover and peaks, so painting asks no loader or cache for them. The height is
    // fixed at three rows, 96 pixels, which must match the row count of the loop in paintEvent().
    TableRowsSample(const QImage& cover, QWidget* parent = nullptr)
        : QWidget(parent), m_cover(cover), m_peaks(samplePeaks())
    {
        setFixedHeight(3 * kRowHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The scheme and tint are looked up on each paint rather than stored, so an override set
        // on the page after this widget was built still takes effect.
        const SchemePtr scheme = schemeFor(this);
        const RowTint tint = RowTint::forWidget(this);
        // Row 0 is plain, row 1 hovered and row 2 selected. The background goes first, because the
        // artwork, text, stars and waveform are drawn over it.
        for (int row = 0; row < 3; ++row) {
            const bool hovered = row == 1;
            const bool selected = row == 2;
            const QRect line(0, row * kRowHeight, width(), kRowHeight);
            if (hovered) {
                painter.fillRect(line, scheme->rowHover);
            } else if (selected) {
                painter.fillRect(line, scheme->selectBg);
            }
            // A square of 24 pixels, the row height less 4 pixels above and below. It ends at x =
            // 38 - 8 = 30, which leaves 10 pixels before the title column at 40.
            const QRectF art(line.left() + 6, line.top() + 4, kRowHeight - 8, kRowHeight - 8);
            // The hovered row passes no image, so the sample also covers a track without artwork.
            paintArtworkThumbnail(painter, art, row == 1 ? nullptr : &m_cover, *scheme, palette());
            painter.setFont(theme::font12());
            // Selected rows use one text colour for all three columns, as the tint's colours are
            // meant for the unselected backgrounds.
            painter.setPen(selected ? scheme->textOnSelect : tint.primary());
            painter.drawText(QRect(line.left() + 40, line.top(), 180, kRowHeight),
                             Qt::AlignVCenter, u"Midnight Drive"_s);
            painter.setPen(selected ? scheme->textOnSelect : tint.secondary());
            painter.drawText(QRect(line.left() + 220, line.top(), 110, kRowHeight),
                             Qt::AlignVCenter, u"Nova Lines"_s);
            painter.setPen(selected ? scheme->textOnSelect : tint.tertiary());
            painter.drawText(QRect(line.left() + 330, line.top(), 50, kRowHeight),
                             Qt::AlignVCenter, u"124"_s);
            // The rating differs by row: 4 stars in row 0, none in row 1 and 2 in row 2, so the
            // empty cell is seen under the hover colour.
            stars_cell::paint(painter, QRect(line.left() + 380, line.top(), 80, kRowHeight),
                              Qt::AlignVCenter | Qt::AlignLeft, theme::font12(), *scheme,
                              row == 1 ? 0 : 4 - row, selected, false);
            // Takes the width left after the fixed columns, from x = 470 to 6 pixels before the
            // right edge. At a width of 616 that is 140 pixels; the widget has to be wider than
            // 476 for anything to remain.
            paintWaveform(painter, QRectF(line.left() + 470, line.top() + 6, width() - 476, kRowHeight - 12),
                          m_peaks, selected ? scheme->textOnSelect : scheme->vizWaveform, 0.6);
        }
    }

private:
    static constexpr int kRowHeight = 32;
    QImage m_cover;
    QByteArray m_peaks;
};

// A card on the elevated surface with its soft shadow.
class ShadowSample final : public QWidget {
public:
    explicit ShadowSample(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(150, 80); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SchemePtr scheme = schemeFor(this);
        // The card is inset from the widget so the shadow has room inside the widget's clip. It
        // measures 118 by 48 pixels, with 20 pixels below but 12 above, because the shadow is
        // shifted down by 4.
        const QRectF card = QRectF(rect()).adjusted(16, 12, -16, -20);
        // The shadow is painted before the card, which then covers its inner part; the same
        // rectangle and radius of 8 keep the two outlines together.
        paintSoftShadow(painter, card, 8, QColor(0, 0, 0), 0.35, 12, QPointF(0, 4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme->bgElevated);
        painter.drawRoundedRect(card, 8, 8);
        painter.setPen(scheme->textPrimary);
        painter.setFont(theme::font12());
        painter.drawText(card, Qt::AlignCenter, u"Elevated"_s);
    }
};

// Shows each button kind, with the primary one also in compact and disabled form. The row has no
// parent at first: its buttons become children of the page when addLayout() attaches the row to
// the column.
void addButtons(QVBoxLayout* column)
{
    column->addWidget(caption(u"Buttons"_s));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new PrimaryActionButton(u"Save"_s));
    buttons->addWidget(
        new PrimaryActionButton(u"Analyze audio"_s, u"arrow.clockwise"_s, ActionButton::Size::Compact));
    auto* disabledPrimary = new PrimaryActionButton(u"Create"_s);
    disabledPrimary->setActionEnabled(false);
    buttons->addWidget(disabledPrimary);
    buttons->addWidget(new SecondaryActionButton(u"Export"_s, u"square.and.arrow.up"_s));
    buttons->addWidget(new NeutralActionButton(u"Cancel"_s));
    // Takes up the spare width, so the buttons keep their own sizes and stay at the left.
    buttons->addStretch();
    column->addLayout(buttons);
    column->addWidget(new DestructiveActionButton(u"Remove Missing Files (3)"_s));
}

// Fills two flowing groups, one of filters and one of chips. Each flow layout sits in a plain
// widget of its own, and that widget is what the column holds.
void addFiltersAndChips(QVBoxLayout* column)
{
    column->addWidget(caption(u"Filters and tags"_s));
    auto* filters = new QWidget;
    auto* flow = new FlowLayout(6, filters);
    flow->addWidget(new FilterDropdown(u"Rating"_s, u"All Ratings"_s, u"star"_s));
    auto* genre = new MultiSelectFilterDropdown(u"Genre"_s, u"music.note"_s);
    // Two genres are chosen to show the multiple-choice state, while the rating filter before it
    // is left untouched and the key filter after it has a single value.
    genre->setSelected({u"House"_s, u"Techno"_s});
    flow->addWidget(genre);
    auto* key = new FilterDropdown(u"Key"_s, u"All Keys"_s, u"pianokeys"_s);
    key->setSelected(QVariant(u"8A"_s));
    flow->addWidget(key);
    flow->addWidget(new MoreFiltersLabel(u"More Filters"_s, 0));
    // The count is given twice, in the text and as a number, and the two must be changed together.
    flow->addWidget(new MoreFiltersLabel(u"More Filters (2)"_s, 2));
    column->addWidget(filters);

    auto* chips = new QWidget;
    auto* chipFlow = new FlowLayout(6, chips);
    // The chips vary in style and in which of their two callbacks are set: the first has only the
    // second, the next two have both and the last has only the first. The callbacks are empty, so
    // using a chip changes nothing on the page.
    chipFlow->addWidget(new TagChip(u"Deep House"_s, TagChip::Style::Neutral, {}, {}, [] {}));
    chipFlow->addWidget(
        new TagChip(u"Genre: House"_s, TagChip::Style::ActiveFilter, u"tag"_s, [] {}, [] {}));
    chipFlow->addWidget(new TagChip(u"favourites"_s, TagChip::Style::Selected, {}, [] {}, [] {}));
    chipFlow->addWidget(new TagChip(u"submitted"_s, TagChip::Style::Neutral, {}, [] {}));
    column->addWidget(chips);
}

// Shows the form controls filled in as on an edit screen. The title, genre and label rows are all
// given the same 56, which should change for all of them at once to keep the rows alike.
void addForm(QVBoxLayout* column)
{
    auto* heading = new QHBoxLayout;
    heading->addWidget(new SectionHeaderDot(8));
    heading->addWidget(caption(u"Metadata"_s));
    heading->addStretch();
    heading->addWidget(new StarRatingView(3, true));
    column->addLayout(heading);
    auto* title = new InfoRow(u"Title"_s, 56);
    title->setText(u"Midnight Drive (Extended Mix)"_s);
    column->addWidget(title);
    auto* genreRow = new SuggestingInfoRow(u"Genre"_s, {u"House"_s, u"Deep House"_s}, 56, {}, false);
    genreRow->setText(u"Deep House"_s);
    column->addWidget(genreRow);
    auto* genres = new GenreTokenField({u"Techno"_s}, {u"house"_s}, u"Add genre…"_s);
    genres->setRawString(u"House, Minimal"_s);
    column->addWidget(genres);

    auto* suggestions = new QHBoxLayout;
    suggestions->addWidget(new RowLabel(u"Label"_s, 56));
    auto* list = new SuggestionList;
    list->setItems({u"Anjunadeep"_s, u"Drumcode"_s, u"Kompakt"_s}, 1);
    // The stretch factor gives the list the width that the row label leaves over.
    suggestions->addWidget(list, 1);
    column->addLayout(suggestions);
    auto* box = new InputBox;
    box->lineEdit()->setPlaceholderText(u"Notes"_s);
    column->addWidget(box);
}

// Needs an artwork source whose cover is already cached. The waveform widgets get their colours
// from `scheme` here, while the painted rows look theirs up later, so `scheme` has to be the one
// buildPage() sets on the page.
void addMedia(QVBoxLayout* column, GalleryArtwork* artwork, const theme::Scheme& scheme)
{
    column->addWidget(caption(u"Artwork, waveform and rows"_s));
    auto* media = new QHBoxLayout;
    auto* art = new TrackArtworkThumbnail(artwork->loader(), 28);
    art->setTrack(kArtworkTrack, kArtworkPath);
    media->addWidget(art);
    auto* placeholder = new TrackArtworkThumbnail(artwork->loader(), 28);
    // Has neither a cached cover nor a path, so the thumbnail has nothing to load and stays on its
    // placeholder.
    placeholder->setTrack(u"gallery-no-artwork"_s, std::nullopt);
    media->addWidget(placeholder);
    auto* wave = new WaveformView;
    wave->setPeaks(samplePeaks());
    wave->setColor(scheme.accent);
    wave->setInactiveOpacity(0.6);
    wave->setFixedHeight(28);
    media->addWidget(wave, 1);
    const QByteArray peaks = samplePeaks();
    // The thumbnail gets its peaks through a callback that returns a future. The callback captures
    // the bytes by value because it can run after this function has returned, and its future is
    // already finished, so the page does not wait for a background job.
    auto* thumbnail = new WaveformThumbnail(
        [peaks](const QString&) {
            // The first 120 of the 200 peaks, as many as the thumbnail is pixels wide.
            return QtFuture::makeReadyFuture(std::optional<QByteArray>(peaks.left(120)));
        },
        scheme.vizWaveform);
    thumbnail->setTrackId(u"gallery-waveform"_s);
    thumbnail->setFixedSize(120, 28);
    media->addWidget(thumbnail);
    column->addLayout(media);
    column->addWidget(new TableRowsSample(artwork->cover()));
}

void addTextAndProgress(QVBoxLayout* column)
{
    column->addWidget(caption(u"Text"_s));
    auto* text = new QGridLayout;
    const std::pair<QString, QFont> styles[] = {
        {u"Title 2"_s, text_styles::title2()},       {u"Headline"_s, text_styles::headline()},
        {u"Callout"_s, text_styles::callout()},      {u"Footnote"_s, text_styles::footnote()},
        {u"Caption"_s, text_styles::caption()},      {u"Caption 2"_s, text_styles::caption2()},
        {u"-8.2 LUFS"_s, text_styles::caption2Monospaced()},
    };
    int index = 0;
    for (const auto& [name, font] : styles) {
        auto* label = new QLabel(name);
        label->setFont(font);
        // Four samples to a row: index 3 lands in row 0, column 3, and index 5 in row 1, column 1.
        // The seven styles thus fill one row and three cells of the next.
        text->addWidget(label, index / 4, index % 4);
        ++index;
    }
    column->addLayout(text);
    auto* paragraph = new ParagraphLabel(
        u"A paragraph wraps at its maximum width and is only as wide as its text needs."_s, 420);
    paragraph->setAlignment(Qt::AlignCenter);
    // With an alignment the layout gives the label its hinted width instead of stretching it over
    // the column, which is what makes its maximum of 420 visible.
    column->addWidget(paragraph, 0, Qt::AlignHCenter);
    auto* elided = new ElidedLabel;
    elided->setText(u"/home/producer/Music/Promos/2026/Label Submissions/Very Long Folder Name/track.wav"_s);
    // Held well below the width of the path, so the sample shows the cut text and gets the full
    // path as its tooltip.
    elided->setMaximumWidth(320);
    column->addWidget(elided);
    column->addWidget(new SpacedText(
        u"Spaced text keeps room between its lines, for longer explanations that wrap."_s, 4));

    auto* progress = new QHBoxLayout;
    progress->addWidget(new BusySpinner(16));
    auto* collapsed = makeDisclosureButton(u"Details"_s, text_styles::callout(), nullptr);
    setDisclosed(collapsed, false);
    progress->addWidget(collapsed);
    auto* expanded = makeDisclosureButton(u"Files"_s, text_styles::callout(), nullptr);
    setDisclosed(expanded, true);
    progress->addWidget(expanded);
    progress->addWidget(new ShadowSample);
    progress->addStretch();
    column->addLayout(progress);
}

void addAlertAndEmptyState(QVBoxLayout* column)
{
    column->addWidget(caption(u"Alert and empty state"_s));
    // The alert as a plain child, so it is drawn inside the page.
    QMessageBox* alert = makeConfirmation(
        nullptr,
        {u"Move 3 tracks to Recently Deleted?"_s, u"You can restore them for 30 days."_s,
         u"Move to Recently Deleted"_s, u"Cancel"_s},
        {});
    // makeConfirmation() returns a box that deletes itself on closing. Here its buttons can still
    // be clicked, and closing must not delete a widget that belongs to the page.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    alert->setWindowFlags(Qt::Widget);
    column->addWidget(alert);
    auto* empty = new EmptyStateView(u"No submissions yet.\nSubmit a demo to a label to see it here."_s);
    empty->setMinimumHeight(220);
    column->addWidget(empty);
}

}  // namespace

// Order matters here: the artwork exists before addMedia() uses its loader, and the page is
// measured only after the sections, the scheme and the width are in place.
std::unique_ptr<QWidget> buildPage(const theme::Scheme& scheme, const std::vector<Section>& sections)
{
    auto page = std::make_unique<QWidget>();
    // A child widget does not paint its own background by default; with this the page keeps its
    // scheme's background even when it is placed inside another widget.
    page->setAutoFillBackground(true);
    auto* artwork = new GalleryArtwork(page.get());
    auto* column = new QVBoxLayout(page.get());
    column->setSpacing(10);
    addButtons(column);
    addFiltersAndChips(column);
    addForm(column);
    addMedia(column, artwork, scheme);
    addTextAndProgress(column);
    addAlertAndEmptyState(column);
    for (const Section& section : sections) {
        column->addWidget(caption(section.title));
        // The page takes ownership of the returned widget. buildPages() runs the same function
        // once for each scheme, so it must return a new widget each time; an empty function would
        // throw.
        column->addWidget(section.build(scheme));
    }
    setSchemeOverride(page.get(), scheme);
    page->setFixedWidth(kPageWidth);
    // Qt normally polishes widgets when they are first shown. Doing it now lets the style settle
    // fonts and sizes before the hidden page is measured.
    page->ensurePolished();
    fitHeight(page.get());
    return page;
}

// Needs a page that has a layout, as the layout is used without a check.
void fitHeight(QWidget* page)
{
    // Applies pending layout changes first, so the sizes read next are not stale.
    page->layout()->activate();
    // heightForWidth() gives -1 when nothing in the layout depends on the width; the minimum
    // height then wins, and it also stops the page from being shorter than its controls allow.
    page->resize(kPageWidth, std::max(page->heightForWidth(kPageWidth),
                                      page->layout()->totalMinimumSize().height()));
}

std::vector<Page> buildPages(const std::vector<Section>& sections)
{
    std::vector<Page> pages;
    for (const theme::Scheme& scheme : theme::all()) {
        // Each page gets its own widgets and artwork. The entry is moved into the list, since a
        // Page holds a unique_ptr and cannot be copied.
        pages.push_back({scheme.id, buildPage(scheme, sections)});
    }
    return pages;
}

}  // namespace quelto::ui::gallery
