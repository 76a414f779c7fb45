/*
 * Edits the artist profile and starts the scan that flags the user's own tracks. Each field
 * commits its text to the store on every change, through commit(), which changes one part of the
 * stored profile and saves it. The store's signal then refreshes the scan button, which goes by
 * the stored names and not by the field. A scan passes from confirmApply to startApply to
 * finishApply, with m_applying set from start to finish. Its end is handled in the store's
 * context, so the closing steps run even if the pane is gone.
 */
#include "settings/views/artist_pane.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/artist_profile_edits.h"
#include "ui/input_box.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

// The full-width scan button: its title in accent on a rounded bgSurface2 box, half opacity
// while disabled.
class ScanButton final : public QAbstractButton {
public:
    explicit ScanButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setFont(theme::font13());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::addPointingHandCursor(this);
    }
    QSize sizeHint() const override
    {
        // 16 on each side, as the text inset in paintEvent, and 12 above and below.
        return {ui::painting::textWidth(font(), text()) + 32, QFontMetrics(font()).height() + 24};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so the box and the title fade together.
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        const theme::Scheme& s = *ui::schemeFor(this);
        ui::painting::roundedBox(painter, QRectF(rect()), 8, s.bgSurface2, s.borderDefault);
        painter.setFont(font());
        painter.setPen(s.accent);
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Returns the line edit to read from and, through `box`, the framed widget to lay out. The box has
// no parent yet: the caller must add it to a layout, and do so before reusing the same variable
// for the next field. Without a width the field is free to stretch.
QLineEdit* profileField(const QString& placeholder, std::optional<int> width, QWidget** box)
{
    auto* input = new ui::InputBox;
    input->lineEdit()->setPlaceholderText(placeholder);
    input->lineEdit()->setAccessibleName(placeholder);
    if (width) {
        input->lineEdit()->setFixedWidth(*width);
        input->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    *box = input;
    return input->lineEdit();
}

// The holder takes ownership of the layout, and widgets added to the layout later become the
// holder's children. The constructor relies on this for the names field.
QWidget* padded(QLayout* layout)
{
    auto* holder = new QWidget;
    layout->setContentsMargins(16, 16, 16, 16);
    holder->setLayout(layout);
    return holder;
}

ThemedLabel* secondary(const QString& text, const QFont& font = theme::font13())
{
    return new ThemedLabel(text, font, &theme::Scheme::textSecondary);
}

}  // namespace

ArtistPane::ArtistPane(ArtistPaneLinks links, QWidget* parent)
    : SettingsPage(parent), m_links(std::move(links))
{
    // The store is required. The scan, observeLibraryOpen and postResetLibrary links are tested
    // before use and may be empty.
    Q_ASSERT(m_links.store);
    QWidget* box = nullptr;

    auto* names = new SettingsSection(
        QStringLiteral("Artist Names"),
        QStringLiteral("Separate multiple names with commas. QUELTO marks matching tracks as your "
                       "own work when you import or edit them."));
    m_names = profileField(QStringLiteral("e.g. Artist Name, Alias"), std::nullopt, &box);
    names->addContent(padded(new QVBoxLayout));
    // The holder was made around an empty layout; this reaches back to it as the section's first
    // content item, so nothing may be added to the section before it.
    names->content()->itemAt(0)->widget()->layout()->addWidget(box);
    addSection(names);

    auto* style = new SettingsSection(QStringLiteral("Production Style"),
                                      QStringLiteral("Saved for your profile. Not used in label scoring yet."));
    auto* styleColumn = new QVBoxLayout;
    styleColumn->setSpacing(14);
    for (int i = 0; i < 2; ++i) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(6);
        // The first pass builds the genre field, the second the tags field; the assignment below
        // picks the member by the same flag.
        const bool genre = i == 0;
        stack->addWidget(new ThemedLabel(genre ? QStringLiteral("Primary Genre") : QStringLiteral("Style Tags"),
                                         theme::font12(), &theme::Scheme::textTertiary));
        QLineEdit* field = profileField(genre ? QStringLiteral("e.g. Progressive House")
                                              : QStringLiteral("e.g. dark, hypnotic, tools"),
                                        std::nullopt, &box);
        (genre ? m_genre : m_tags) = field;
        stack->addWidget(box);
        styleColumn->addLayout(stack);
    }
    style->addContent(padded(styleColumn));
    addSection(style);

    auto* bpm = new SettingsSection(QStringLiteral("Typical BPM Range"),
                                    QStringLiteral("Range: 60–220 BPM. Not used in label scoring yet."));
    auto* bpmRow = new QHBoxLayout;
    bpmRow->setSpacing(8);
    m_bpmMin = profileField(QStringLiteral("Min"), 60, &box);
    bpmRow->addWidget(box);
    bpmRow->addWidget(secondary(QStringLiteral("–")));
    m_bpmMax = profileField(QStringLiteral("Max"), 60, &box);
    bpmRow->addWidget(box);
    bpmRow->addWidget(secondary(QStringLiteral("BPM")));
    bpmRow->addStretch(1);
    bpm->addContent(padded(bpmRow));
    addSection(bpm);

    auto* lufs = new SettingsSection(QStringLiteral("Master LUFS Target"),
                                     QStringLiteral("Range: −25 to 0 LUFS. Not used in label scoring yet."));
    auto* lufsRow = new QHBoxLayout;
    lufsRow->setSpacing(8);
    m_lufs = profileField(QStringLiteral("e.g. −8"), 60, &box);
    lufsRow->addWidget(box);
    lufsRow->addWidget(secondary(QStringLiteral("LUFS")));
    lufsRow->addStretch(1);
    lufs->addContent(padded(lufsRow));
    addSection(lufs);

    auto* backfill = new SettingsSection(
        QStringLiteral("Backfill"),
        QStringLiteral("Scans your library and flags any track whose Artist matches the names "
                       "above as your own work. Existing manual flags aren't changed."));
    auto* scanColumn = new QVBoxLayout;
    scanColumn->setSpacing(8);
    m_scan = new ScanButton;
    m_scan->setObjectName(QStringLiteral("scanButton"));
    scanColumn->addWidget(m_scan);
    m_result = new ThemedLabel(QString(), theme::font12(), &theme::Scheme::textTertiary);
    m_result->setObjectName(QStringLiteral("scanResult"));
    m_result->hide();
    scanColumn->addWidget(m_result);
    backfill->addContent(padded(scanColumn));
    addSection(backfill);

    // Every change of a field's text commits it; Return commits it again.
    const auto both = [this](QLineEdit* field, std::function<void()> commitField) {
        // Receivers are tied to the pane, so no commit runs after it is destroyed.
        connect(field, &QLineEdit::textChanged, this, commitField);
        connect(field, &QLineEdit::returnPressed, this, commitField);
    };
    both(m_names, [this] {
        // The text is parsed first and the change then works on the profile commit() passes in, so
        // the other parts of the profile keep their stored values.
        commit([names = parseArtistNamesText(m_names->text())](ArtistProfile& p) { p.artistNames = names; });
    });
    both(m_genre, [this] { commit([genre = m_genre->text()](ArtistProfile& p) { p.primaryGenre = genre; }); });
    both(m_tags, [this] {
        commit([tags = parseStyleTagsText(m_tags->text())](ArtistProfile& p) { p.styleTags = tags; });
    });
    // The range is applied as a pair, so an edit of either field sends both texts.
    const auto bpmCommit = [this] {
        commit([min = m_bpmMin->text(), max = m_bpmMax->text()](ArtistProfile& p) { applyBpmRange(p, min, max); });
    };
    both(m_bpmMin, bpmCommit);
    both(m_bpmMax, bpmCommit);
    both(m_lufs, [this] { commit([text = m_lufs->text()](ArtistProfile& p) { applyLufsTarget(p, text); }); });

    // The button follows the stored names; the fields are never refilled from the store.
    connect(m_links.store, &ArtistProfileStore::profileChanged, this, &ArtistPane::updateScanButton);
    // The button also depends on whether a library is open, which can change without any change to
    // the profile.
    if (m_links.observeLibraryOpen) {
        m_links.observeLibraryOpen(this, [this] { updateScanButton(); });
    }
    connect(m_scan, &QAbstractButton::clicked, this, &ArtistPane::confirmApply);

    // Runs after the connections are made, so filling a field commits its text as typing would.
    // The scan button must exist by now, since a commit can lead to updateScanButton.
    loadFromStore();
    updateScanButton();
}

void ArtistPane::loadFromStore()
{
    // A local copy: the commits set off by the lines below change the store, but not the values
    // still to be filled in.
    const ArtistProfile profile = m_links.store->profile();
    m_names->setText(profile.artistNames.join(QStringLiteral(", ")));
    m_genre->setText(profile.primaryGenre);
    m_tags->setText(profile.styleTags.join(QStringLiteral(", ")));
    // Min and max both commit the pair: set both texts before the commit reads them.
    {
        const QSignalBlocker blockMin(m_bpmMin);
        const QSignalBlocker blockMax(m_bpmMax);
        m_bpmMin->setText(formatProfileNumber(profile.typicalBpmMin));
        m_bpmMax->setText(formatProfileNumber(profile.typicalBpmMax));
    }
    // The blockers swallowed both signals, so one is sent by hand; one is enough, because its
    // handler reads both fields. With 120 and 128 stored, the only commit sees both numbers, not
    // 120 beside an empty maximum. Two empty fields send nothing, just as setText is silent when
    // the text stays the same.
    if (!m_bpmMin->text().isEmpty() || !m_bpmMax->text().isEmpty()) {
        Q_EMIT m_bpmMax->textChanged(m_bpmMax->text());
    }
    m_lufs->setText(formatProfileNumber(profile.masterLufsTarget));
}

// Starts from the store's current profile, not from the other fields, so an edit of the genre
// cannot carry along text that stands in another field. The whole profile is set again and saved
// on each call, which means once per keystroke while typing.
void ArtistPane::commit(const std::function<void(ArtistProfile&)>& change)
{
    ArtistProfile profile = m_links.store->profile();
    change(profile);
    m_links.store->setProfile(std::move(profile));
    m_links.store->save();
}

void ArtistPane::updateScanButton()
{
    m_scan->setText(m_applying ? QStringLiteral("Scanning…") : QStringLiteral("Scan Library for My Tracks"));
    // Disabled while a scan runs, so a second one cannot be started by a click, and without names,
    // when there is nothing to match.
    m_scan->setEnabled(!m_applying && isLibraryOpen() && !m_links.store->profile().artistNames.isEmpty());
    m_scan->update();
}

void ArtistPane::confirmApply()
{
    // Ignores a click while m_confirm still holds a confirmation, so that two are not open at
    // once.
    if (m_confirm || m_applying || !isLibraryOpen()) {
        return;
    }
    ui::Confirmation confirmation;
    confirmation.title = QStringLiteral("Flag matching tracks as your own work?");
    confirmation.message = QStringLiteral(
        "Marks any track whose Artist matches one of your profile names as your own work. "
        "Existing manual flags aren't changed.");
    confirmation.confirmTitle = QStringLiteral("Apply");
    confirmation.cancelTitle = QStringLiteral("Cancel");
    confirmation.icon = QMessageBox::Question;
    // Apply only flags tracks; it destroys nothing.
    confirmation.confirmRole = QMessageBox::AcceptRole;
    // The answer comes later, and the pane may be destroyed before it does; the guarded pointer is
    // then null and the answer is dropped.
    QPointer<ArtistPane> pane(this);
    m_confirm = ui::openConfirmation(window(), confirmation, [pane] {
        if (pane) {
            pane->startApply();
        }
    });
}

void ArtistPane::startApply()
{
    // Checked again because the library may have closed while the question was open.
    if (m_applying || !m_links.scan || !isLibraryOpen()) {
        return;  // without a library the scan stays idle
    }
    m_applying = true;
    // The result of the last scan is taken away, so it cannot be read as that of the new one.
    m_result->clear();
    m_result->hide();
    updateScanButton();
    // The scan ends in the store's context, which outlives the pane: the notification is
    // posted once even when the pane has gone meanwhile.
    auto* watcher = new QFutureWatcher<std::optional<int>>(m_links.store);
    QPointer<ArtistPane> pane(this);
    // Connected before setFuture, so that a scan which ends at once is not missed. `post` is
    // copied into the handler because m_links goes away with the pane.
    connect(watcher, &QFutureWatcherBase::finished, m_links.store,
            [watcher, pane, post = m_links.postResetLibrary] {
                // A canceled future can finish with no result, and asking it for one would be
                // wrong; it counts as a failed scan, the same as an empty optional from the scan
                // itself.
                const std::optional<int> flagged =
                    watcher->future().resultCount() > 0 ? watcher->future().result() : std::nullopt;
                // Deferred, because the watcher is still sending the signal that runs this
                // handler.
                watcher->deleteLater();
                // The pane leaves its scanning state before the library reset is posted.
                if (pane) {
                    pane->finishApply(flagged);
                }
                if (post) {
                    post();
                }
            });
    // The scan gets the profile as stored at this moment, so the names it starts from are the
    // committed ones.
    watcher->setFuture(m_links.scan(m_links.store->profile()));
}

// No value means failure, while 0 is a valid count: the test is for presence, so a scan that
// flagged nothing still gets its normal result text. Clearing m_applying must come before
// updateScanButton, which would otherwise leave the button disabled and reading "Scanning…".
void ArtistPane::finishApply(std::optional<int> flagged)
{
    m_applying = false;
    m_result->setText(flagged ? artistScanResultText(*flagged)
                              : QStringLiteral("The scan failed. No track was changed."));
    m_result->show();
    updateScanButton();
}

}  // namespace quelto::settings::views
