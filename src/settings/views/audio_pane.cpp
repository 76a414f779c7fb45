/*
 * Builds the audio settings page and keeps its controls in step with the preferences. A user's
 * pick is written to the preferences, and Preferences::changed brings it back through sync(),
 * which sets the widgets with their signals blocked. Custom curves arrive asynchronously into
 * m_curves, and the picker is rebuilt from that list, so m_curves must be replaced before each
 * rebuild. Which curve counts as selected is read from the stored setting, not from the picker.
 * Deleting goes through a confirmation, then a chain of futures that can finish after the pane is
 * gone.
 */
#include "settings/views/audio_pane.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "labels/reference_curve.h"
#include "labels/scoring_strictness.h"
#include "platform/preferences.h"
#include "settings/keys.h"
#include "ui/menu_names.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

// The returned layout is already installed on the holder widget, so whatever the caller adds to it
// later becomes a child of that holder inside the section.
QVBoxLayout* captionedColumn(SettingsSection* section, const QString& caption)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(7);
    column->addWidget(new ThemedLabel(caption, theme::font12(), &theme::Scheme::textTertiary));
    section->addContent(holder);
    return column;
}

// The heading is a normal row without user data. Looking up a stored value therefore does not land
// on it, and the picker's activated handler can tell it from a curve.
void addGroupHeader(QComboBox* picker, const QString& title)
{
    picker->addItem(title);
    auto* model = qobject_cast<QStandardItemModel*>(picker->model());
    if (model) {
        QStandardItem* item = model->item(picker->count() - 1);
        // With no flags the row is neither enabled nor selectable, so the user cannot pick a
        // heading as a curve.
        item->setFlags(Qt::NoItemFlags);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
}

// A picker whose shown name is cut with an ellipsis when the page is narrower than the name, so
// a long custom-curve name never widens the page. The list that opens shows the names whole
// where the screen allows.
class ElidingComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Lowers only the minimum: a hint of 300 pixels becomes 120, while one of 90 stays 90. The
    // preferred size is untouched, so the picker still takes the full width of the name when there
    // is room.
    QSize minimumSizeHint() const override
    {
        const QSize hint = QComboBox::minimumSizeHint();
        return {std::min(hint.width(), kNarrowest), hint.height()};
    }

protected:
    // Draws the frame and the label as two steps so that the text can be shortened between them.
    // Only the local style option is changed; the item keeps its whole text for the list and for
    // lookups.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The text is cut to the style's edit field less two pixels: a field of 100 leaves 98 for
        // the name and its ellipsis.
        option.currentText =
            QFontMetricsF(font()).elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    static constexpr int kNarrowest = 120;
};

// Runs `then` on `context` once `future` has finished.
template <class T, class Then>
void whenFinished(QObject* context, QFuture<T> future, Then then)
{
    // The watcher is a child of `context` and the connection is bound to it as well. If `context`
    // is destroyed first, `then` does not run and the watcher goes with it.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then] {
        // The watcher is still emitting its signal here, so it is deleted later from the event
        // loop. That also keeps its future readable for the next line.
        watcher->deleteLater();
        then(watcher->future());
    });
    // Set after connecting, so that a future that has already finished still reports to the
    // handler.
    watcher->setFuture(future);
}

}  // namespace

// An empty optional equals neither text and falls through to the balanced description, as does an
// unknown one: "Lenient" with a capital gets the default text too.
QString strictnessDescription(const std::optional<QString>& stored)
{
    if (stored == QStringLiteral("lenient")) {
        return QStringLiteral("Shows more label matches and is more forgiving on tonal differences.");
    }
    if (stored == QStringLiteral("strict")) {
        return QStringLiteral("Only close matches score high. Penalizes tonal differences more heavily.");
    }
    return QStringLiteral("Default balance between tonal fit, loudness, BPM, and genre.");
}

// Creates all widgets first, then fills them from the preferences, and connects the handlers last.
// sync() uses the widgets without null checks, so none of its calls may move above their creation.
AudioPane::AudioPane(Preferences& preferences, AudioPaneLinks links, QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences), m_links(std::move(links))
{
    auto* frequency = new SettingsSection(
        QStringLiteral("Frequency Analysis"),
        QStringLiteral("Each track's frequency profile is shown as dB deviation from this reference "
                       "curve. QUELTO applies a +4.5 dB/octave tilt so balanced modern music reads "
                       "near zero. Pick the curve closest to the genres you mostly work with."));
    QVBoxLayout* curveColumn = captionedColumn(frequency, QStringLiteral("Default Reference Curve"));
    m_curve = new ElidingComboBox;
    m_curve->setAccessibleName(QStringLiteral("Default Reference Curve"));
    // Lets the picker resize when its entries change, since custom curves are added after the page
    // has been built.
    m_curve->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui::addPointingHandCursor(m_curve);
    curveColumn->addWidget(m_curve, 0, Qt::AlignLeft);
    // The separator and the delete row are kept as members because sync() shows or hides the two
    // together, depending on whether a custom curve is selected.
    m_deleteRule = new RowSeparator;
    frequency->addContent(m_deleteRule);
    auto* deleteHolder = new QWidget;
    auto* deleteLayout = new QHBoxLayout(deleteHolder);
    deleteLayout->setContentsMargins(16, 12, 16, 12);
    m_delete = new PlainButton(QString(), theme::font13(), &theme::Scheme::error);
    m_delete->setElidesTitle(true);
    deleteLayout->addWidget(m_delete);
    deleteLayout->addStretch(1);
    frequency->addContent(deleteHolder);
    m_deleteHolder = deleteHolder;
    addSection(frequency);

    auto* scoring = new SettingsSection(
        QStringLiteral("Label Match Scoring"),
        QStringLiteral("Controls how strictly QUELTO matches your tracks against your labels. "
                       "Affects the Label Matches list in the Track Inspector – re-open a track to "
                       "see updated scores."));
    QVBoxLayout* strictColumn = captionedColumn(scoring, QStringLiteral("Strictness"));
    auto* segments = new QWidget;
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(2);
    m_strictness = new QButtonGroup(this);
    int id = 0;
    for (labels::ScoringStrictness strictness : labels::kAllStrictness) {
        auto* segment = new SegmentButton(labels::strictnessTitle(strictness));
        // The button carries its stored text itself. The click handler writes this property and
        // sync() compares against it, so the ids only serve to find the button again.
        segment->setProperty("raw", labels::strictnessRawValue(strictness));
        m_strictness->addButton(segment, id++);
        segmentLayout->addWidget(segment);
    }
    segmentLayout->addStretch(1);
    strictColumn->addWidget(segments);
    m_description = new ThemedLabel(QString(), theme::font11(), &theme::Scheme::textSecondary);
    m_description->setWordWrap(true);
    strictColumn->addWidget(m_description);
    addSection(scoring);

    auto* matches = new SettingsSection(
        QStringLiteral("Label Matches"),
        QStringLiteral("Maximum number of label matches listed in the Track Inspector."));
    QVBoxLayout* matchColumn = captionedColumn(matches, QStringLiteral("Matches Shown"));
    m_matches = new QComboBox;
    m_matches->setAccessibleName(QStringLiteral("Matches Shown"));
    m_matches->setFixedWidth(80);
    ui::addPointingHandCursor(m_matches);
    for (int n = kLabelMatchesShownMin; n <= kLabelMatchesShownMax; ++n) {
        // The number is stored as an int beside its text; sync() looks up the row by this data,
        // not by the index.
        m_matches->addItem(QString::number(n), n);
    }
    matchColumn->addWidget(m_matches, 0, Qt::AlignLeft);
    addSection(matches);

    // m_curves is still empty, so this lists the built-in curves. It ends by syncing the curve
    // setting, which is why just the other two keys are synced below.
    rebuildCurvePicker();
    sync(kFitScoringStrictness.toString());
    sync(kLabelMatchesShown.toString());
    connect(&m_preferences, &Preferences::changed, this, &AudioPane::sync);

    // activated is sent for the user's picks and not for setCurrentIndex(), so sync() moving the
    // selection does not write the setting back.
    connect(m_curve, &QComboBox::activated, this, [this](int index) {
        const QVariant raw = m_curve->itemData(index);
        // Group headings have no data and must not reach the preferences.
        if (raw.isValid()) {
            m_preferences.setValue(kFrequencyReferenceCurve.toString(), raw.toString());
        }
    });
    connect(m_strictness, &QButtonGroup::idClicked, this, [this](int segment) {
        m_preferences.setValue(kFitScoringStrictness.toString(),
                               m_strictness->button(segment)->property("raw").toString());
    });
    connect(m_matches, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kLabelMatchesShown.toString(), m_matches->itemData(index).toInt());
    });
    connect(m_delete, &QAbstractButton::clicked, this, &AudioPane::confirmDelete);
    // Observing starts before the first load, so a change announced while that load is running
    // triggers another one.
    if (m_links.observeCurveChanged) {
        m_links.observeCurveChanged(this, [this] { loadCustomCurves(); });
    }
    loadCustomCurves();
}

// Strips the custom prefix from the stored text and searches m_curves for the rest: the prefix
// followed by "42" looks for id "42". A built-in curve gives nothing, and so does an id that is
// not loaded yet or no longer exists. The result is a copy, which stays valid when m_curves is
// replaced.
std::optional<labels::CustomReferenceCurve> AudioPane::selectedCustomCurve() const
{
    const QString raw = m_preferences.stringValue(kFrequencyReferenceCurve.toString())
                            .value_or(kFrequencyReferenceCurveDefault.toString());
    const QString prefix = QString::fromLatin1(labels::kCustomCurvePrefix);
    if (!raw.startsWith(prefix)) {
        return std::nullopt;
    }
    const QString id = raw.mid(prefix.size());
    for (const labels::CustomReferenceCurve& curve : m_curves) {
        if (curve.id == id) {
            return curve;
        }
    }
    return std::nullopt;
}

void AudioPane::loadCustomCurves()
{
    if (!m_links.fetchCurves) {
        return;
    }
    // Overlapping reloads are not ordered: the last to finish sets the list.
    whenFinished(this, m_links.fetchCurves(), [this](QFuture<QList<labels::CustomReferenceCurve>> done) {
        // A future can finish without a result, for example when cancelled, and result() must not
        // be called then. The list becomes empty instead, which removes the custom group from the
        // picker.
        m_curves = done.resultCount() > 0 ? done.result() : QList<labels::CustomReferenceCurve>{};
        rebuildCurvePicker();
    });
}

// Clears and refills the whole list, then restores the selection from the setting, because
// clearing loses it.
void AudioPane::rebuildCurvePicker()
{
    // Silences the picker but not its model. The model's signals still reach an open delete
    // confirmation, which renames itself from m_curves while the list is being cleared.
    const QSignalBlocker block(m_curve);
    m_curve->clear();
    addGroupHeader(m_curve, QStringLiteral("Built-in"));
    for (labels::ReferenceCurve curve : labels::reference_curve::allCases()) {
        m_curve->addItem(labels::reference_curve::title(curve), labels::reference_curve::rawValue(curve));
    }
    if (!m_curves.isEmpty()) {
        addGroupHeader(m_curve, QStringLiteral("Custom"));
        for (const labels::CustomReferenceCurve& curve : std::as_const(m_curves)) {
            ui::addPickerEntry(m_curve, curve.name,
                               QString::fromLatin1(labels::kCustomCurvePrefix) + curve.id);
        }
    }
    sync(kFrequencyReferenceCurve.toString());
}

// Handles one changed key; a key outside these three is ignored. A missing key shows the default,
// a readable value shows itself, and a value that is present but cannot be read selects nothing.
void AudioPane::sync(const QString& key)
{
    if (key == kFrequencyReferenceCurve) {
        const std::optional<QString> raw =
            m_preferences.contains(key) ? m_preferences.stringValue(key)
                                        : std::optional(kFrequencyReferenceCurveDefault.toString());
        {
            const QSignalBlocker block(m_curve);
            // findData() gives -1 when no row matches, which leaves the picker without a
            // selection. This happens for a stored custom curve until the curves have loaded; the
            // rebuild after loading then finds it.
            m_curve->setCurrentIndex(raw ? m_curve->findData(*raw) : -1);
        }
        const std::optional<labels::CustomReferenceCurve> selected = selectedCustomCurve();
        m_deleteRule->setVisible(selected.has_value());
        m_deleteHolder->setVisible(selected.has_value());
        if (selected) {
            m_delete->setTitleAroundName(QStringLiteral("Delete '%1'…").arg(selected->name),
                                         selected->name);
        }
    } else if (key == kFitScoringStrictness) {
        const std::optional<QString> stored = m_preferences.stringValue(key);
        const QString raw = m_preferences.contains(key) ? stored.value_or(QString())
                                                        : kFitScoringStrictnessDefault.toString();
        // Stays null when the stored text belongs to no segment; then all segments are cleared
        // rather than showing a strictness that is not stored.
        QAbstractButton* match = nullptr;
        for (QAbstractButton* segment : m_strictness->buttons()) {
            if (segment->property("raw").toString() == raw) {
                match = segment;
            }
        }
        const QSignalBlocker block(m_strictness);
        if (match) {
            match->setChecked(true);
        } else {
            // An exclusive group keeps one button checked: clear it without exclusivity.
            m_strictness->setExclusive(false);
            for (QAbstractButton* segment : m_strictness->buttons()) {
                segment->setChecked(false);
            }
            m_strictness->setExclusive(true);
        }
        // The text follows the stored value even when no segment matches, so an unknown strictness
        // shows no checked segment together with the default description.
        m_description->setText(strictnessDescription(m_preferences.contains(key) ? stored : std::nullopt));
    } else if (key == kLabelMatchesShown) {
        const std::optional<qint64> stored =
            m_preferences.contains(key) ? m_preferences.intValue(key)
                                        : std::optional<qint64>(kLabelMatchesShownDefault);
        const QSignalBlocker block(m_matches);
        // A number outside the offered range matches no row and clears the selection instead of
        // being moved to the nearest choice.
        m_matches->setCurrentIndex(stored ? m_matches->findData(static_cast<int>(*stored)) : -1);
    }
}

// m_confirm clears itself once the box is destroyed, so it doubles as the check that no second
// dialog opens over the first.
void AudioPane::confirmDelete()
{
    const std::optional<labels::CustomReferenceCurve> selected = selectedCustomCurve();
    if (m_confirm || !selected) {
        return;
    }
    QMessageBox* box = ui::openConfirmation(
        window(),
        {QStringLiteral("Delete '%1'?").arg(selected->name),
         QStringLiteral("Tracks using this curve as a reference will fall back to the default. "
                        "This cannot be undone."),
         QStringLiteral("Delete"), QStringLiteral("Cancel"), QMessageBox::Warning, selected->name},
        [pane = QPointer<AudioPane>(this)] {
            if (pane) {
                pane->deleteSelectedCustomCurve();
            }
        });
    // A reload while the dialog is open may take the curve away: the title then names none.
    const auto retitle = [this, box] {
        // Confirming deletes the curve selected at that moment, not the one selected when the
        // dialog opened, so the title has to follow the selection.
        const std::optional<labels::CustomReferenceCurve> now = selectedCustomCurve();
        const QString name = now ? now->name : QString();
        ui::setAlertTitle(box, QStringLiteral("Delete '%1'?").arg(name), name);
    };
    // The box is opened on the window rather than on the pane, so it is closed explicitly when the
    // pane is destroyed.
    connect(this, &AudioPane::destroyed, box, &QMessageBox::reject);
    m_confirm = box;
    // Refilling the picker removes its rows, by reset or by removal, so both signals are followed.
    // With `box` as context the connections end with the dialog.
    connect(m_curve->model(), &QAbstractItemModel::modelReset, box, retitle);
    connect(m_curve->model(), &QAbstractItemModel::rowsRemoved, box, retitle);
}

// Runs in strict order: delete, fetch the list again, update the pane if it still exists, then
// announce the change. Fetching earlier could bring the deleted curve back into the list.
void AudioPane::deleteSelectedCustomCurve()
{
    const std::optional<labels::CustomReferenceCurve> curve = selectedCustomCurve();
    if (!curve || !m_links.deleteCurve) {
        return;
    }
    // Without a work context the pane itself is used, and the steps after the delete are then
    // dropped if the pane is destroyed.
    QObject* context = m_links.workContext ? m_links.workContext : this;
    QPointer<AudioPane> pane(this);
    // Copied because the callbacks may run after the pane and its m_links are gone; they reach the
    // pane through the guarded pointer alone.
    const AudioPaneLinks links = m_links;
    whenFinished(context, links.deleteCurve(curve->id), [pane, links, context](QFuture<void>) {
        // With no way to read the list again, the change is still announced so that other
        // listeners hear of the delete.
        if (!links.fetchCurves) {
            if (links.postCurveChanged) {
                links.postCurveChanged();
            }
            return;
        }
        whenFinished(context, links.fetchCurves(),
                     [pane, links](QFuture<QList<labels::CustomReferenceCurve>> done) {
                         if (pane) {
                             pane->m_curves = done.resultCount() > 0
                                                  ? done.result()
                                                  : QList<labels::CustomReferenceCurve>{};
                             pane->rebuildCurvePicker();
                         }
                         if (links.postCurveChanged) {
                             links.postCurveChanged();
                         }
                     });
    });
}

}  // namespace quelto::settings::views
