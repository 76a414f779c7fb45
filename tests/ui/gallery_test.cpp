// Lays every shared control out once per scheme. Set QUELTO_GALLERY_DIR to a folder to get
// one PNG per scheme there, to look at the controls.
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/action_button.h"
#include "ui/filter_dropdown.h"
#include "ui/flow_layout.h"
#include "ui/empty_state_view.h"
#include "ui/genre_token_field.h"
#include "ui/info_row.h"
#include "ui/more_filters_label.h"
#include "ui/section_header_dot.h"
#include "ui/star_rating.h"
#include "ui/suggesting_info_row.h"
#include "ui/tag_chip.h"
#include "ui/track_artwork_thumbnail.h"
#include "ui/waveform_view.h"
#include "storage/artwork_cache.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

QWidget* buildGallery()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new PrimaryActionButton(u"Save"_s));
    buttons->addWidget(
        new PrimaryActionButton(u"Analyze audio"_s, u"arrow.clockwise"_s, ActionButton::Size::Compact));
    auto* disabledPrimary = new PrimaryActionButton(u"Create"_s);
    disabledPrimary->setActionEnabled(false);
    buttons->addWidget(disabledPrimary);
    buttons->addWidget(new SecondaryActionButton(u"Export"_s, u"square.and.arrow.up"_s));
    buttons->addWidget(new NeutralActionButton(u"Cancel"_s));
    buttons->addStretch();
    column->addLayout(buttons);
    column->addWidget(new DestructiveActionButton(u"Remove Missing Files (3)"_s));

    auto* filters = new QWidget;
    auto* flow = new FlowLayout(6, filters);
    auto* rating = new FilterDropdown(u"Rating"_s, u"All Ratings"_s, u"star"_s);
    flow->addWidget(rating);
    auto* genre = new MultiSelectFilterDropdown(u"Genre"_s, u"music.note"_s);
    genre->setSelected({u"House"_s, u"Techno"_s});
    flow->addWidget(genre);
    auto* key = new FilterDropdown(u"Key"_s, u"All Keys"_s, u"pianokeys"_s);
    key->setSelected(QVariant(u"8A"_s));
    flow->addWidget(key);
    flow->addWidget(new MoreFiltersLabel(u"More Filters (2)"_s, 2));
    column->addWidget(filters);

    auto* chips = new QWidget;
    auto* chipFlow = new FlowLayout(6, chips);
    chipFlow->addWidget(new TagChip(u"Deep House"_s, TagChip::Style::Neutral, {}, {}, [] {}));
    chipFlow->addWidget(new TagChip(u"Genre: House"_s, TagChip::Style::ActiveFilter, u"tag"_s,
                                    [] {}, [] {}));
    chipFlow->addWidget(new TagChip(u"favourites"_s, TagChip::Style::Selected, {}, [] {}, [] {}));
    chipFlow->addWidget(new TagChip(u"submitted"_s, TagChip::Style::Neutral, {}, [] {}));
    column->addWidget(chips);

    auto* heading = new QHBoxLayout;
    heading->addWidget(new SectionHeaderDot(8));
    heading->addWidget(new QLabel(u"Metadata"_s));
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

    auto* media = new QHBoxLayout;
    static library::ArtworkCache cache;
    static library::ArtworkLoader loader(cache, QString());
    auto* art = new TrackArtworkThumbnail(loader, 28);
    art->setTrack(u"T"_s, std::nullopt);
    media->addWidget(art);
    auto* wave = new WaveformView;
    QByteArray peaks(200, 0);
    for (int i = 0; i < peaks.size(); ++i) peaks[i] = char(40 + (i * 37) % 200);
    wave->setPeaks(peaks);
    wave->setColor(theme::nocturne().accent);
    wave->setInactiveOpacity(0.6);
    wave->setFixedHeight(28);
    media->addWidget(wave, 1);
    column->addLayout(media);
    auto* empty = new EmptyStateView(u"No submissions yet.\nSubmit a demo to a label to see it here."_s);
    empty->setMinimumHeight(180);
    column->addWidget(empty);
    return page;
}

using Gallery = test::UiTest;

TEST_F(Gallery, EverySchemeDrawsItsCanvas)
{
    const QString outDir = qEnvironmentVariable("QUELTO_GALLERY_DIR");
    for (const theme::Scheme& scheme : theme::all()) {
        std::unique_ptr<QWidget> page(buildGallery());
        setSchemeOverride(page.get(), scheme);
        page->resize(640, 720);
        ASSERT_TRUE(test::showActive(page.get()));
        const QImage shot = page->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(test::near(shot.pixelColor(shot.width() - 2, shot.height() - 2),
                               scheme.bgCanvas))
            << scheme.id.toStdString();
        if (!outDir.isEmpty()) {
            QDir().mkpath(outDir);
            shot.save(QDir(outDir).filePath(u"gallery-%1.png"_s.arg(scheme.id)));
        }
    }
}

}  // namespace
}  // namespace quelto::ui
