/*
 * Builds a settings page that edits loudness matching, six solo bands and a phone band, and keeps
 * its fields and the stored preferences in step. The two halves work differently. The loudness
 * controls write straight to the preferences, and sync brings stored values back into the widgets.
 * The band fields work on the member copies m_soloBands and m_phoneBand, which saveBands updates
 * from the text, cleans, stores and shows again. After a write an optional link callback tells the
 * rest of the program. Numbers pass through the format and read helpers, which must agree on the
 * locale.
 */
#include "playback/views/playback_settings_pane.h"

#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include "platform/preferences.h"
#include "settings/keys.h"
#include "ui/action_button.h"
#include "ui/pointing_hand_cursor.h"

namespace quelto::playback::views {

namespace theme = ui::theme;
using settings::views::RowSeparator;
using settings::views::SettingsRow;
using settings::views::SettingsSection;
using settings::views::SettingsSwitch;
using settings::views::ThemedLabel;

namespace {

// One fixed entry of the target picker. `raw` becomes the item data and the stored preference,
// `label` is what the user reads. They differ in the minus sign (ASCII against U+2212), so only
// `raw` can be matched with a stored value.
struct TargetChoice {
    const char16_t* raw;
    const char16_t* label;
};
constexpr std::array<TargetChoice, 4> kFixedTargets = {{
    {u"-12", u"\u221212 LUFS"},
    {u"-14", u"\u221214 LUFS"},
    {u"-16", u"\u221216 LUFS"},
    {u"-18", u"\u221218 LUFS"},
}};

ThemedLabel* unitText(const QString& text) { return new ThemedLabel(text, theme::font12(), &theme::Scheme::textTertiary); }

// The number form for filling and reading the fields. Both directions must use the same one,
// because saveBands recognises an untouched field by formatting the stored value again and
// comparing the texts.
QLocale fieldLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

QString formatBandEdge(double hz, const QLocale& locale)
{
    // The option is set on a copy, so callers may pass a locale that groups digits: 4000 still
    // comes out without a separator. Precision 0 rounds, so 120.4 shows as 120.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(hz, 'f', 0);
}

QString formatTargetNumber(double lufs, const QLocale& locale)
{
    // Tenths, halves away from zero, as the fixed targets' loudness texts round.
    double tenths = std::round(lufs * 10.0) / 10.0;
    // A value such as -0.04 scales to -0.4 and rounds to negative zero, which compares equal to
    // zero but would keep its sign in the text.
    if (tenths == 0.0) {
        tenths = 0.0;  // never "-0"
    }
    // -14.0 equals its truncated self and prints without a fraction; -13.46 has become -13.5 and
    // prints with one digit.
    const bool whole = tenths == std::trunc(tenths);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(tenths, 'f', whole ? 0 : 1);
}

QString formatTargetLabel(double lufs, const QLocale& locale)
{
    QString number = formatTargetNumber(lufs, locale);
    // The sign is replaced by the length of the locale's own sign string, which may be longer than
    // one character. A positive number passes through unchanged.
    if (number.startsWith(locale.negativeSign())) {
        number.replace(0, locale.negativeSign().size(), QChar(0x2212));
    }
    return number + QStringLiteral(" LUFS");
}

std::optional<double> readLocaleNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // The parser can accept words such as "inf" and "nan" as numbers, so success alone is not
    // enough. Empty text fails the parse and yields nothing.
    if (ok && std::isfinite(value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<double> readTargetNumber(const QString& text, const QLocale& locale)
{
    // Without grouping, so that "-12.5" is not read as -125 where "." groups thousands.
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    if (const std::optional<double> value = readLocaleNumber(text, strict)) {
        return value;
    }
    // The C form comes second, so text that is valid in the user's locale wins. In German "-12.5"
    // fails above, because the point is a rejected group separator there, and is read here as
    // minus twelve and a half.
    return readLocaleNumber(text, QLocale::c());
}

PlaybackSettingsPane::PlaybackSettingsPane(Preferences& preferences, PlaybackPaneLinks links, QWidget* parent)
    : SettingsPage(parent),
      m_preferences(preferences),
      m_links(std::move(links)),
      m_soloBands(loadSoloBands(preferences)),
      m_phoneBand(loadPhoneBand(preferences))
{
    // Loudness.
    auto* loudness = new SettingsSection(QStringLiteral("Loudness"),
                                         QStringLiteral("Quieter tracks are not boosted. Files are never changed."));
    // The bands were loaded before this body runs, so the fields built below can be filled from
    // them. The loudness controls are connected last, after the first fill. The preferences are
    // held by reference and must outlive the pane, whose destructor may still save.
    m_match = new SettingsSwitch(QStringLiteral("Match loudness on playback"));
    loudness->addContent(new SettingsRow(settings::views::rowLabel(QStringLiteral("Match loudness on playback")), m_match));
    // The separator is kept as a member beside its row because sync hides and shows the two
    // together; otherwise a lone line would stay behind.
    m_targetRule = new RowSeparator;
    loudness->addContent(m_targetRule);
    m_target = new QComboBox;
    m_target->setAccessibleName(QStringLiteral("Target"));
    m_target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui::addPointingHandCursor(m_target);
    for (const TargetChoice& choice : kFixedTargets) {
        // The raw value travels as item data: a choice is stored from it, and sync finds the item
        // to select by it.
        m_target->addItem(QString::fromUtf16(choice.label), QString::fromUtf16(choice.raw));
    }
    // The custom entry has to stay last, since sync renames the item at count() - 1 when the
    // custom target changes.
    m_target->addItem(customTargetLabel(), settings::kLoudnessTargetCustomChoice.toString());
    m_targetRow = new SettingsRow(settings::views::rowLabel(QStringLiteral("Target")), m_target);
    loudness->addContent(m_targetRow);
    m_customRule = new RowSeparator;
    loudness->addContent(m_customRule);
    auto* customControls = new QWidget;
    auto* customLayout = new QHBoxLayout(customControls);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(6);
    m_custom = new QLineEdit;
    m_custom->setAccessibleName(QStringLiteral("Custom target"));
    m_custom->setAlignment(Qt::AlignRight);
    m_custom->setFixedWidth(64);
    customLayout->addWidget(m_custom);
    customLayout->addWidget(unitText(QStringLiteral("LUFS")));
    m_customRow = new SettingsRow(settings::views::rowLabel(QStringLiteral("Custom target")), customControls);
    loudness->addContent(m_customRow);
    addSection(loudness);

    // Band solo.
    auto* bands = new SettingsSection(
        QStringLiteral("Band Solo"),
        QStringLiteral("Frequency ranges (Hz) behind the six band-solo buttons in the player bar. "
                       "Press a button while a track plays to hear only that band – e.g. just the "
                       "bass – or combine several bands."));
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            bands->addContent(new RowSeparator);
        }
        const QString label = QStringLiteral("Band %1").arg(i + 1);
        auto& edges = m_edges[static_cast<size_t>(i)];
        // The two fields share one visible label, so each gets its own accessible name, "Band 1
        // low" and "Band 1 high" for the first row.
        edges[0] = edgeField(label + QStringLiteral(" low"));
        edges[1] = edgeField(label + QStringLiteral(" high"));
        bands->addContent(edgeRow(label, edges[0], edges[1]));
    }
    bands->addContent(new RowSeparator);
    auto* reset = new ui::SecondaryActionButton(QStringLiteral("Reset to Defaults"));
    ui::addPointingHandCursor(reset);
    m_reset = reset;
    bands->addContent(new SettingsRow(new ThemedLabel(QStringLiteral("Restore standard mix bands"), theme::font13(),
                                                      &theme::Scheme::textSecondary),
                                      reset));
    addSection(bands);

    // Small-speaker check.
    auto* phone = new SettingsSection(
        QStringLiteral("Small-Speaker Check"),
        QStringLiteral("Range (Hz) for the PHONE button in the player bar: playback folds to mono and "
                       "is band-limited to this range, simulating a phone speaker."));
    m_phone[0] = edgeField(QStringLiteral("PHONE range low"));
    m_phone[1] = edgeField(QStringLiteral("PHONE range high"));
    phone->addContent(edgeRow(QStringLiteral("PHONE range"), m_phone[0], m_phone[1]));
    addSection(phone);

    showBands();
    // The first state takes the same path as a later change. Each call also settles which of the
    // target rows are visible.
    for (QStringView key : {settings::kMatchLoudness, settings::kLoudnessTarget, settings::kLoudnessTargetCustom}) {
        sync(key.toString());
    }
    connect(&m_preferences, &Preferences::changed, this, &PlaybackSettingsPane::sync);

    const auto apply = [this] {
        // Either link may be left empty, and calling an empty std::function would throw.
        if (m_links.applyLoudnessMatching) {
            m_links.applyLoudnessMatching();
        }
    };
    // `clicked` comes from a user action and not from setChecked, so sync cannot cause a write.
    // The value is stored before the callback runs, because the callback receives no argument.
    connect(m_match, &QAbstractButton::clicked, this, [this, apply](bool on) {
        m_preferences.setValue(settings::kMatchLoudness.toString(), on);
        apply();
    });
    // `activated` likewise reports the user's choice, not the setCurrentIndex call in sync.
    connect(m_target, &QComboBox::activated, this, [this, apply](int index) {
        m_preferences.setValue(settings::kLoudnessTarget.toString(), m_target->itemData(index).toString());
        apply();
    });
    connect(m_custom, &QLineEdit::returnPressed, this, &PlaybackSettingsPane::commitCustomTarget);
    m_custom->installEventFilter(this);
    connect(reset, &ui::ActionButton::triggered, this, &PlaybackSettingsPane::resetToDefaults);
}

PlaybackSettingsPane::~PlaybackSettingsPane()
{
    // Destroyed while on show (the window goes with the application): the pane disappears
    // without a hide event of its own.
    if (isVisible()) {
        saveBands();
    }
}

QLineEdit* PlaybackSettingsPane::edgeField(const QString& name)
{
    // Created without a parent; the layout in edgeRow gives the field its parent and thereby its
    // owner. Return and loss of focus both lead to saveBands, so pressing Return and then leaving
    // the field saves twice.
    auto* field = new QLineEdit;
    field->setAccessibleName(name);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(64);
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, &PlaybackSettingsPane::saveBands);
    return field;
}

QWidget* PlaybackSettingsPane::edgeRow(const QString& label, QLineEdit* low, QLineEdit* high)
{
    auto* controls = new QWidget;
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(low);
    layout->addWidget(new ThemedLabel(QStringLiteral("–"), theme::font13(), &theme::Scheme::textTertiary));
    layout->addWidget(high);
    ThemedLabel* unit = unitText(QStringLiteral("Hz"));
    unit->setFixedWidth(20);
    layout->addWidget(unit);
    return new SettingsRow(settings::views::rowLabel(label), controls);
}

bool PlaybackSettingsPane::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the custom target field and the edge fields, so whatever is not
    // m_custom is an edge field. The event still goes on to the base class, as the field needs it
    // too.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_custom) {
            commitCustomTarget();
        } else {
            saveBands();
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

void PlaybackSettingsPane::hideEvent(QHideEvent* event)
{
    SettingsPage::hideEvent(event);
    // Catches text in an edge field that has not yet lost the focus. It also stores and announces
    // the ranges when nothing was edited.
    saveBands();
}

void PlaybackSettingsPane::showBands()
{
    const QLocale locale = fieldLocale();
    const auto show = [&locale](QLineEdit* field, double value) {
        const QString text = formatBandEdge(value, locale);
        // Setting equal text again would still move the cursor and drop the field's undo history.
        if (field->text() != text) {
            field->setText(text);
        }
    };
    // The list is indexed without a size check, so the loaded, default and cleaned bands must hold
    // six entries.
    for (int i = 0; i < 6; ++i) {
        show(lowField(i), m_soloBands[i].low);
        show(highField(i), m_soloBands[i].high);
    }
    show(m_phone[0], m_phoneBand.low);
    show(m_phone[1], m_phoneBand.high);
}

void PlaybackSettingsPane::saveBands()
{
    const QLocale locale = fieldLocale();
    // Only an edited field changes its edge: the fields show whole numbers, so reading back an
    // untouched one would round a stored fractional edge. A field that holds no number keeps
    // the value it had.
    const auto read = [&locale](QLineEdit* field, double& value) {
        // With 120.4 stored the field shows 120; while it still reads 120 the stored fraction
        // survives, and typing 121 replaces it.
        if (field->text() == formatBandEdge(value, locale)) {
            return;
        }
        if (const std::optional<double> typed = readLocaleNumber(field->text(), locale)) {
            value = *typed;
        }
    };
    for (int i = 0; i < 6; ++i) {
        read(lowField(i), m_soloBands[i].low);
        read(highField(i), m_soloBands[i].high);
    }
    read(m_phone[0], m_phoneBand.low);
    read(m_phone[1], m_phoneBand.high);
    // Cleaning waits until both edges of each band are read, so it judges the final pair and not a
    // new low beside an old high.
    m_soloBands = sanitizeBands(m_soloBands);
    // The cleaner works on lists, so the single band is wrapped in one and taken out again. This
    // needs a result that is not empty.
    m_phoneBand = sanitizeBands({m_phoneBand}).front();
    saveSoloBands(m_soloBands, m_preferences);
    savePhoneBand(m_preferences, m_phoneBand.low, m_phoneBand.high);
    // Shows what was really kept: cleaned edges, and the former value where the text was no
    // number.
    showBands();
    if (m_links.postBandsChanged) {
        m_links.postBandsChanged();
    }
}

void PlaybackSettingsPane::resetToDefaults()
{
    m_soloBands = defaultSoloBands();
    m_phoneBand = defaultPhoneBand();
    // The fields must show the defaults before saveBands reads them. Otherwise an old 500 in the
    // low PHONE field would count as an edit and replace the default 300.
    showBands();
    saveBands();
}

QString PlaybackSettingsPane::customTargetLabel() const
{
    const std::optional<double> stored = m_preferences.doubleValue(settings::kLoudnessTargetCustom.toString());
    // Written as the custom field beside it writes the number: the locale's decimal separator.
    return stored && std::isfinite(*stored) ? formatTargetLabel(*stored, fieldLocale())
                                            : QStringLiteral("Custom");
}

void PlaybackSettingsPane::commitCustomTarget()
{
    const std::optional<double> typed = readTargetNumber(m_custom->text(), fieldLocale());
    const std::optional<double> stored = m_preferences.doubleValue(settings::kLoudnessTargetCustom.toString());
    // Entering the stored number again writes nothing and does not re-apply matching. While
    // nothing is stored, a readable number counts as new, the default shown in the field included.
    if (typed && !(stored && *stored == *typed)) {
        m_preferences.setValue(settings::kLoudnessTargetCustom.toString(), *typed);
        if (m_links.applyLoudnessMatching) {
            m_links.applyLoudnessMatching();
        }
    }
    // The entry is over: the field shows what is stored now, in the locale's form, and text
    // that is no number gives way to the stored value.
    showCustomTarget(true);
}

void PlaybackSettingsPane::showCustomTarget(bool evenWhileFocused)
{
    const double custom = m_preferences.doubleValue(settings::kLoudnessTargetCustom.toString())
                              .value_or(settings::kLoudnessTargetCustomDefault);
    const QString text = formatTargetNumber(custom, fieldLocale());
    // A change that arrives while the user is typing must not replace the half-finished text.
    if ((evenWhileFocused || !m_custom->hasFocus()) && m_custom->text() != text) {
        m_custom->setText(text);
    }
}

void PlaybackSettingsPane::sync(const QString& key)
{
    // Both values are read whichever key changed, because the visibility of the rows below depends
    // on the two together.
    const bool matching = m_preferences.boolValue(settings::kMatchLoudness.toString())
                              .value_or(settings::kMatchLoudnessDefault);
    const QString target = m_preferences.stringValue(settings::kLoudnessTarget.toString())
                               .value_or(settings::kLoudnessTargetDefault.toString());
    if (key == settings::kMatchLoudness) {
        const QSignalBlocker block(m_match);
        m_match->setChecked(matching);
    } else if (key == settings::kLoudnessTarget) {
        const QSignalBlocker block(m_target);
        // A stored target that matches no item gives index -1, which leaves the picker without a
        // selection.
        m_target->setCurrentIndex(m_target->findData(target));
    } else if (key == settings::kLoudnessTargetCustom) {
        showCustomTarget(false);
        m_target->setItemText(m_target->count() - 1, customTargetLabel());
    } else {
        return;
    }
    m_targetRule->setVisible(matching);
    m_targetRow->setVisible(matching);
    // The custom row needs matching switched on and the custom choice. Switching matching off
    // hides the row but leaves the stored choice alone.
    const bool custom = matching && target == settings::kLoudnessTargetCustomChoice;
    m_customRule->setVisible(custom);
    m_customRow->setVisible(custom);
}

}  // namespace quelto::playback::views
