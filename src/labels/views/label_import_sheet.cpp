/*
 * Builds a modal sheet that takes a parsed label file from column mapping to import outcome. The
 * constructor assembles header, scrolling body and footer, and setPhase() then decides what shows
 * as the sheet goes from Preview through Importing to Done, never back. The pickers write into
 * m_mapping and m_policy, which startImport() hands to the injected runner; a coroutine waits for
 * the result, reloads the store and reports to finishImport(). Widgets carry a tone rather than a
 * colour, so widgets built late need another Content::apply() to be coloured.
 */
#include "labels/views/label_import_sheet.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "labels/labels_view_model.h"
#include "labels/views/label_view_texts.h"
#include "platform/context_await.h"
#include "ui/action_button.h"
#include "ui/plain_label.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/disclosure.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/themed_widget.h"
#include "ui/wheel_guard.h"

namespace quelto::labels {

namespace {

constexpr int kInset = 12;
constexpr int kPickerWidth = 180;

// Text roles rather than colours, because the colour behind a role changes with the scheme. The
// value travels as an int in a widget property and is cast back in Content::applyScheme().
enum class Tone { Primary, Secondary, Tertiary, Error, Accent };

// Which scheme colour each widget's text takes; set on every scheme change.
const char* const kToneProperty = "queltoTone";

// Only records the tone and hands the same widget back, so creation can be chained. The colour
// itself arrives with the next Content::applyScheme(), so a widget made after the last one keeps
// its default colour until apply() runs.
template <class W>
W* toned(W* widget, Tone tone)
{
    widget->setProperty(kToneProperty, int(tone));
    return widget;
}

// Accent leaves the switch for the final return, so a value outside the enum would get the accent
// colour too.
QColor colorOf(const ui::theme::Scheme& scheme, Tone tone)
{
    switch (tone) {
        case Tone::Primary:
            return scheme.textPrimary;
        case Tone::Secondary:
            return scheme.textSecondary;
        case Tone::Tertiary:
            return scheme.textTertiary;
        case Tone::Error:
            return scheme.error;
        case Tone::Accent:
            break;
    }
    return scheme.accent;
}

QLabel* textLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
{
    return toned(ui::plainLabel(text, font, parent), tone);
}

// The symbol is ordinary label text in the symbol font. outcomeTexts() tells these labels from
// wording by that font family, so a symbol set in another font would turn up among the texts.
QLabel* symbolLabel(const QString& name, double size, Tone tone, QWidget* parent)
{
    auto* label = new QLabel(ui::symbols::glyph(name), parent);
    label->setFont(ui::symbols::font(size));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return toned(label, tone);
}

// The expanding width policy makes the label fill its row, with the text cut at the right.
// columnLabels() and previewLines() cast the stored widgets back to ui::ElidedLabel, so they rely
// on getting them from here.
ui::ElidedLabel* elided(const QString& text, const QFont& font, Tone tone, QWidget* parent)
{
    auto* label = new ui::ElidedLabel(parent, Qt::ElideRight);
    label->setText(text);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return toned(label, tone);
}

// The capitals come from the font alone: text() still returns the title in its original case,
// which is what previewHeading() passes on.
QLabel* sectionHeader(const QString& title, QWidget* parent)
{
    QFont font = ui::theme::systemFont(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    font.setCapitalization(QFont::AllUppercase);
    return textLabel(title, font, Tone::Tertiary, parent);
}

// A filled strip with a 1 px line along one edge: the header and the footer.
class Band final : public QWidget {
public:
    enum class Edge { Top, Bottom };
    Band(bool raised, Edge edge, QWidget* parent) : QWidget(parent), m_raised(raised), m_edge(edge) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::SchemePtr scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.fillRect(rect(), m_raised ? scheme->bgSurface2 : scheme->bgSurface);
        // Rows count from 0, so the bottom line of a band 48 pixels high is drawn at y = 47, the
        // last row inside it.
        const int y = m_edge == Edge::Top ? 0 : height() - 1;
        painter.fillRect(QRect(0, y, width(), 1), scheme->borderDefault);
    }

private:
    bool m_raised;
    Edge m_edge;
};

// A box with corner radius 6 on bgSurface2, optionally edged by a 1 px inner border.
class Box final : public QWidget {
public:
    Box(bool bordered, QWidget* parent) : QWidget(parent), m_bordered(bordered) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::SchemePtr scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A 1 px pen is centred on its path, so the path is moved in by half a pixel to keep the
        // whole stroke inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the
        // stroke covers 0 to 1 and 99 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(path, scheme->bgSurface2);
        if (m_bordered) {
            painter.setPen(QPen(scheme->borderDefault, 1));
            painter.drawPath(path);
        }
    }

private:
    bool m_bordered;
};

// A 1 px separator in borderDefault at half opacity.
class Separator final : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::theme::withOpacity(ui::schemeFor(this)->borderDefault, 0.5));
    }
};

// Holds references, not copies: the strings it is filled with must outlive every use. That holds
// for long-lived constants, but a temporary put here would leave a dangling reference.
struct PolicyTexts {
    const QString& title;
    const QString& description;
};

// Overwrite is handled after the switch, so every path returns a pair, and a value outside the
// enum would be worded as Overwrite.
PolicyTexts policyTexts(LabelConflictPolicy policy)
{
    switch (policy) {
        case LabelConflictPolicy::Skip:
            return {texts::kPolicySkipTitle, texts::kPolicySkipDescription};
        case LabelConflictPolicy::MergeFillEmpty:
            return {texts::kPolicyMergeTitle, texts::kPolicyMergeDescription};
        case LabelConflictPolicy::Overwrite:
            break;
    }
    return {texts::kPolicyOverwriteTitle, texts::kPolicyOverwriteDescription};
}

// The import and the reload, with the store as context; the sheet only hears of the end if it
// is still there.
QCoro::Task<> runImport(QPointer<LabelImportSheet> sheet, LabelsViewModel* store,
                        QFuture<Result<LabelImportResult>> importing,
                        std::function<void(LabelImportSheet*, Result<LabelImportResult>)> finish)
{
    // The arguments are taken by value and so live in the coroutine frame across the suspensions;
    // references to the caller's locals would be dead by the first resume. The store is a plain
    // pointer and has to outlive the wait.
    auto imported = awaitOn(store, std::move(importing));
    Result<LabelImportResult> outcome = co_await imported;
    // Only a successful import reloads. The reload comes before the sheet is told, so the store's
    // load has ended when the outcome appears, and it runs even if the sheet has gone meanwhile.
    if (outcome) {
        auto reload = awaitOn(store, store->load());
        co_await reload;
    }
    // Tested after the last wait, because the sheet can be destroyed during either of them; the
    // QPointer is null then and the outcome is dropped.
    if (sheet) {
        finish(sheet.data(), std::move(outcome));
    }
}

}  // namespace

// The sheet's one child: repaints its background and recolours the texts when the scheme
// changes.
class LabelImportSheet::Content final : public ui::ThemedWidget {
public:
    explicit Content(LabelImportSheet* sheet) : ThemedWidget(sheet) {}
    // Colours the widgets built so far; again for those built later (the outcome).
    void apply()
    {
        ensureScheme();
        applyScheme(scheme());
    }

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override
    {
        setPalette(ui::paletteFor(scheme));
        // Searches all descendants, at any depth, so the scroll area's contents are reached as
        // well. Widgets without a tone are passed over and keep what the palette gives them.
        for (QWidget* widget : findChildren<QWidget*>()) {
            const QVariant tone = widget->property(kToneProperty);
            if (tone.isValid()) {
                ui::setForeground(widget, colorOf(scheme, Tone(tone.toInt())));
            }
        }
    }
    void paintBackground(QPainter& painter) override
    {
        painter.fillRect(rect(), scheme().bgSurface);
    }
};

// The preview parameter has been moved from by the time m_mapping is set, so m_mapping is copied
// from the member instead; this needs m_preview to be declared before m_mapping. The store is held
// by reference and must outlive the sheet.
LabelImportSheet::LabelImportSheet(LabelImportPreview preview, const QString& fileName,
                                   std::function<void()> onCompletion, LabelsViewModel& store,
                                   ImportRunner runImport, QWidget* parent)
    : QDialog(parent),
      m_preview(std::move(preview)),
      m_fileName(fileName),
      m_onCompletion(std::move(onCompletion)),
      m_store(store),
      m_runImport(std::move(runImport)),
      m_mapping(m_preview.detectedMapping)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    setMaximumHeight(kMaximumHeight);
    resize(kWidth, kIdealHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new Content(this);
    outer->addWidget(m_content);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);

    auto* scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    ui::keepWheelForScrolling(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so that the bar does not come and go, and wrapped lines do not reflow, when
    // the error list unfolds or the outcome replaces the mapping.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Neither the viewport nor the body fills its own background, so that the surface painted by
    // Content shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* bodyWidget = new QWidget(scroll);
    bodyWidget->setAutoFillBackground(false);
    m_body = new QVBoxLayout(bodyWidget);
    m_body->setContentsMargins(kInset, kInset, kInset, kInset);
    m_body->setSpacing(0);
    buildMapping(m_body);
    // Takes the spare height below the views. buildOutcome() inserts at index 0 and so stays above
    // it.
    m_body->addStretch(1);
    scroll->setWidget(bodyWidget);
    bodyWidget->setAutoFillBackground(false);  // setWidget turned it on
    column->addWidget(scroll, 1);

    buildFooter(column);
    // Has to follow the three build steps: setPhase() uses the title, the mapping warning and all
    // the footer widgets without testing most of them for null. The tones are turned into colours
    // last, once every widget exists.
    setPhase(Phase::Preview);
    m_content->apply();
}

LabelImportSheet::~LabelImportSheet() = default;

void LabelImportSheet::buildHeader(QVBoxLayout* column)
{
    auto* header = new Band(true, Band::Edge::Bottom, m_content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    m_title = textLabel(texts::kImportTitle, ui::theme::font14Semibold(), Tone::Primary, header);
    stack->addWidget(m_title);
    // Cut in the middle, so that both the start of a long file name and its extension stay
    // readable.
    auto* file = new ui::ElidedLabel(header, Qt::ElideMiddle);
    file->setText(m_fileName);
    file->setFont(ui::theme::font11());
    toned(file, Tone::Tertiary);
    stack->addWidget(file);
    row->addLayout(stack, 1);
    column->addWidget(header);
}

void LabelImportSheet::buildMapping(QVBoxLayout* body)
{
    // Made without a parent; adding it to the body layout at the end gives it one, and with that
    // its place under Content where recolouring finds it.
    m_mappingView = new QWidget;
    auto* stack = new QVBoxLayout(m_mappingView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* summary = new QHBoxLayout;
    m_summary = textLabel(texts::rowsDetected(qint64(m_preview.rows.size())), ui::theme::font12(),
                          Tone::Secondary, m_mappingView);
    summary->addWidget(m_summary, 0, Qt::AlignVCenter);
    summary->addStretch(1);
    m_warning = textLabel(texts::kMapNameWarning, ui::theme::font11(), Tone::Error, m_mappingView);
    summary->addWidget(m_warning, 0, Qt::AlignVCenter);
    stack->addLayout(summary);

    // Column mapping.
    auto* mappingBlock = new QVBoxLayout;
    mappingBlock->setSpacing(8);
    mappingBlock->addWidget(sectionHeader(texts::kColumnMappingHeading, m_mappingView));
    auto* box = new Box(true, m_mappingView);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // One row for each header, in file order: the index i ties together the header, its picker in
    // m_columnPickers and its entry in m_mapping.
    for (int i = 0; i < int(m_preview.headers.size()); ++i) {
        const QString& header = m_preview.headers[i];
        auto* line = new QHBoxLayout;
        line->setContentsMargins(kInset, 8, kInset, 8);
        line->setSpacing(10);
        auto* name = elided(header.isEmpty() ? texts::kUnnamedHeader : header,
                            ui::theme::monospacedFont(12), Tone::Primary, box);
        m_columnLabels.push_back(name);
        line->addWidget(name, 1);
        line->addWidget(symbolLabel(QStringLiteral("arrow.right"), 10, Tone::Tertiary, box));
        auto* picker = new QComboBox(box);
        picker->setFixedWidth(kPickerWidth);
        for (LabelImportColumn column : kAllImportColumns) {
            picker->addItem(importColumnDisplayName(column), int(column));
        }
        // The mapping may be shorter than the header list: with 5 headers and 3 mapped columns,
        // the pickers at index 3 and 4 start on Ignore.
        const LabelImportColumn start =
            i < int(m_mapping.size()) ? m_mapping[size_t(i)] : LabelImportColumn::Ignore;
        // Uses the enum value as the item index, so kAllImportColumns must list the columns in the
        // order of their values, from 0 and without gaps. Otherwise the picker would open on a
        // different column from the one in m_mapping.
        picker->setCurrentIndex(int(start));
        ui::addPointingHandCursor(picker);
        // activated comes from the user's choice only, not from setCurrentIndex(). The index and
        // the picker are captured by value because both are locals of this loop pass.
        connect(picker, &QComboBox::activated, this, [this, i, picker](int) {
            if (i < int(m_mapping.size())) {
                m_mapping[size_t(i)] = LabelImportColumn(picker->currentData().toInt());
            }
            refreshMappingState();
        });
        m_columnPickers.push_back(picker);
        line->addWidget(picker, 0, Qt::AlignRight);
        rows->addLayout(line);
        // Separators go between rows only: 4 headers give 3 of them, a single header none.
        if (i + 1 < int(m_preview.headers.size())) {
            rows->addWidget(new Separator(box));
        }
    }
    mappingBlock->addWidget(box);
    stack->addLayout(mappingBlock);

    // Conflict policy.
    auto* policyBlock = new QVBoxLayout;
    policyBlock->setSpacing(8);
    policyBlock->addWidget(sectionHeader(texts::kPolicyHeading, m_mappingView));
    m_policyPicker = new QComboBox(m_mappingView);
    for (LabelConflictPolicy policy : kAllConflictPolicies) {
        m_policyPicker->addItem(policyTexts(policy).title, int(policy));
    }
    ui::addPointingHandCursor(m_policyPicker);
    policyBlock->addWidget(m_policyPicker, 0, Qt::AlignLeft);
    // The picker opens on its first item while this text follows m_policy, so the two agree at the
    // start only if kAllConflictPolicies begins with the initial value of m_policy.
    m_policyDescription =
        textLabel(policyTexts(m_policy).description, ui::theme::font11(), Tone::Tertiary, m_mappingView);
    m_policyDescription->setWordWrap(true);
    policyBlock->addWidget(m_policyDescription);
    connect(m_policyPicker, &QComboBox::activated, this, [this](int) {
        m_policy = LabelConflictPolicy(m_policyPicker->currentData().toInt());
        m_policyDescription->setText(policyTexts(m_policy).description);
    });
    stack->addLayout(policyBlock);

    // Preview of the first rows.
    if (!m_preview.rows.empty()) {
        // The heading is given the number of rows really shown, which is below kPreviewRows for a
        // short file. Without rows the whole block is left out and m_previewHeading stays unset,
        // which previewHeading() answers with an empty text.
        const int shown = std::min<int>(kPreviewRows, int(m_preview.rows.size()));
        auto* previewBlock = new QVBoxLayout;
        previewBlock->setSpacing(8);
        m_previewHeading = sectionHeader(texts::previewHeading(shown), m_mappingView);
        previewBlock->addWidget(m_previewHeading);
        auto* previewBox = new Box(true, m_mappingView);
        auto* lines = new QVBoxLayout(previewBox);
        lines->setContentsMargins(8, 8, 8, 8);
        lines->setSpacing(4);
        for (int r = 0; r < shown; ++r) {
            // mid() stops at the end of the list, so a row with fewer than kPreviewCells cells is
            // shown whole.
            const QStringList cells = m_preview.rows[size_t(r)].mid(0, kPreviewCells);
            auto* line = elided(cells.join(texts::kCellSeparator), ui::theme::monospacedFont(11),
                                Tone::Secondary, previewBox);
            m_previewLines.push_back(line);
            lines->addWidget(line);
        }
        previewBlock->addWidget(previewBox);
        stack->addLayout(previewBlock);
    }
    body->addWidget(m_mappingView);
    refreshMappingState();
}

// Reads m_result or else m_errorText, so finishImport() must have set one of them first.
// setPhase() calls this once, on entering Done, and colours the new labels afterwards.
void LabelImportSheet::buildOutcome()
{
    m_outcomeView = new QWidget;
    auto* stack = new QVBoxLayout(m_outcomeView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    if (m_result) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 22, Tone::Accent,
                                   m_outcomeView), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(textLabel(texts::importSummary(m_result->imported, m_result->updated,
                                                        m_result->skipped),
                                   ui::theme::font13(), Tone::Primary, m_outcomeView));
        // A row written without some of its cells did not fail: it is counted apart.
        const qint64 failures = m_result->errors.size();
        // Of 5 errors with 3 failed rows, 3 are reported as failed and 2 as rows with cells left
        // out. The clamp keeps both counts from going negative or past the number of errors: 7
        // failed rows with 5 errors count as 5 and 0.
        const qint64 failedRows = std::clamp<qint64>(m_result->failedRows, 0, failures);
        if (failedRows > 0) {
            lines->addWidget(textLabel(texts::rowsFailed(failedRows), ui::theme::font11(),
                                       Tone::Error, m_outcomeView));
        }
        if (failures > failedRows) {
            lines->addWidget(textLabel(texts::rowsWithCellsLeftOut(failures - failedRows),
                                       ui::theme::font11(), Tone::Error, m_outcomeView));
        }
        row->addLayout(lines, 1);
        stack->addLayout(row);
        if (failures > 0) {
            m_disclosure = ui::makeDisclosureButton(texts::errorCount(failures),
                                                    ui::theme::font12(), m_outcomeView);
            toned(m_disclosure, Tone::Secondary);
            stack->addWidget(m_disclosure, 0, Qt::AlignLeft);
            m_errorBox = new Box(false, m_outcomeView);
            auto* errorLines = new QVBoxLayout(m_errorBox);
            errorLines->setContentsMargins(8, 8, 8, 8);
            errorLines->setSpacing(4);
            for (const QString& error : m_result->errors) {
                auto* line = textLabel(error, ui::theme::monospacedFont(11), Tone::Secondary, m_errorBox);
                line->setWordWrap(true);
                errorLines->addWidget(line);
            }
            m_errorBox->setVisible(false);
            stack->addWidget(m_errorBox);
            connect(m_disclosure, &QToolButton::clicked, this, [this] {
                // isVisibleTo() asks whether the box would show if the outcome view did, so the
                // toggle works from the box's own state even while the sheet is not on screen.
                const bool expanded = !m_errorBox->isVisibleTo(m_outcomeView);
                m_errorBox->setVisible(expanded);
                ui::setDisclosed(m_disclosure, expanded);
            });
        }
    } else if (m_errorText) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 22, Tone::Error,
                                   m_outcomeView), 0, Qt::AlignVCenter);
        auto* text = textLabel(*m_errorText, ui::theme::font13(), Tone::Primary, m_outcomeView);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        stack->addLayout(row);
    }
    // Goes in front of the hidden mapping view and the stretch. The insertion also puts the view
    // under Content, without which the apply() that follows would not find its labels.
    m_body->insertWidget(0, m_outcomeView);
}

// All controls of all phases are made here, and setPhase() shows the ones that apply. Import and
// Done are never visible together, so Done takes the place of Import at the right end.
void LabelImportSheet::buildFooter(QVBoxLayout* column)
{
    auto* footer = new Band(false, Band::Edge::Top, m_content);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(8);
    row->addStretch(1);
    m_cancel = new ui::NeutralActionButton(texts::kCancel, footer);
    // Tests the phase itself instead of relying on the disabled button, so a trigger during the
    // import does not close the sheet.
    connect(m_cancel, &ui::ActionButton::triggered, this, [this] {
        if (m_phase == Phase::Preview) {
            reject();
        }
    });
    row->addWidget(m_cancel);
    m_spinner = new ui::BusySpinner(16, footer);
    row->addWidget(m_spinner);
    m_import = new ui::PrimaryActionButton(texts::importButton(qint64(m_preview.rows.size())),
                                           std::nullopt, ui::ActionButton::Size::Compact, footer);
    // Asks canImport() again at the moment of the trigger. Once startImport() has left Preview the
    // answer is no, so a second trigger cannot start a second import.
    connect(m_import, &ui::ActionButton::triggered, this, [this] {
        if (canImport()) {
            startImport();
        }
    });
    row->addWidget(m_import);
    m_done = new ui::PrimaryActionButton(texts::kDone, std::nullopt, ui::ActionButton::Size::Compact,
                                         footer);
    connect(m_done, &ui::ActionButton::triggered, this, &LabelImportSheet::finishWithDone);
    row->addWidget(m_done);
    column->addWidget(footer);
}

// One column mapped to Name is enough, wherever it stands, and several pass as well. With a
// mapping of Ignore, Name and one row the answer is yes in Preview and no in any later phase.
bool LabelImportSheet::canImport() const
{
    return m_phase == Phase::Preview && !m_preview.rows.empty() &&
           std::find(m_mapping.begin(), m_mapping.end(), LabelImportColumn::Name) != m_mapping.end();
}

void LabelImportSheet::refreshMappingState()
{
    const bool hasName =
        std::find(m_mapping.begin(), m_mapping.end(), LabelImportColumn::Name) != m_mapping.end();
    // The warning is about the missing Name column alone. An empty file with a Name column shows
    // no warning, yet its import button stays disabled because canImport() also wants rows.
    m_warning->setVisible(!hasName);
    // buildMapping() calls this before buildFooter() has made the button, so it may still be null
    // here; setPhase() calls again when it exists.
    if (m_import) {
        m_import->setActionEnabled(canImport());
    }
}

void LabelImportSheet::setPhase(Phase phase)
{
    // Set before anything else, because canImport(), reached through refreshMappingState() at the
    // end, reads it to enable or disable the import button.
    m_phase = phase;
    m_title->setText(phase == Phase::Done ? texts::kImportCompleteTitle : texts::kImportTitle);
    m_cancel->setVisible(phase != Phase::Done);
    m_cancel->setActionEnabled(phase == Phase::Preview);
    m_spinner->setVisible(phase == Phase::Importing);
    m_import->setVisible(phase != Phase::Done);
    m_import->setTitle(phase == Phase::Importing
                           ? texts::kImporting
                           : texts::importButton(qint64(m_preview.rows.size())));
    m_done->setVisible(phase == Phase::Done);
    if (phase == Phase::Done && !m_outcomeView) {
        // Hidden rather than deleted: summaryText(), columnPicker() and the other accessors still
        // read widgets inside it after the import.
        m_mappingView->hide();
        buildOutcome();
        m_content->apply();
    }
    refreshMappingState();
}

// The phase changes before the runner is called, so the controls are already locked when the work
// begins. The mapping and the policy are passed as they stand at this moment.
void LabelImportSheet::startImport()
{
    setPhase(Phase::Importing);
    QFuture<Result<LabelImportResult>> importing =
        m_runImport(m_preview.rows, m_mapping, m_policy);
    QCoro::Task<> task = runImport(
        QPointer<LabelImportSheet>(this), &m_store, std::move(importing),
        [](LabelImportSheet* sheet, Result<LabelImportResult> outcome) {
            sheet->finishImport(std::move(outcome));
        });
    // The coroutine began running when it was called, and dropping the task object does not cancel
    // it: its frame lives on until the reload and the report to the sheet are over.
    Q_UNUSED(task);
}

// Stores the result or the error text before the change of phase, since setPhase() builds the
// outcome view from them straight away. Success and failure both end in Done.
void LabelImportSheet::finishImport(Result<LabelImportResult> outcome)
{
    if (outcome) {
        m_result = std::move(*outcome);
    } else {
        m_errorText = outcome.error().description();
    }
    setPhase(Phase::Done);
}

void LabelImportSheet::finishWithDone()
{
    if (m_phase != Phase::Done || m_completed) {
        return;
    }
    // Set before the callback runs, so a trigger arriving from within it returns early and the
    // completion is called at most once. The callback comes before accept(), while the sheet is
    // still open, and runs after a failed import too.
    m_completed = true;
    if (m_onCompletion) {
        m_onCompletion();
    }
    accept();
}

QString LabelImportSheet::titleText() const { return m_title->text(); }
QString LabelImportSheet::summaryText() const { return m_summary->text(); }
// isHidden() reports the warning's own state, so the answer is right even before the sheet is
// shown; isVisible() would be false until then.
bool LabelImportSheet::showsNameWarning() const { return !m_warning->isHidden(); }

// Gives null for an index outside the columns, negative ones included.
QComboBox* LabelImportSheet::columnPicker(int index) const
{
    return index >= 0 && index < int(m_columnPickers.size()) ? m_columnPickers[size_t(index)] : nullptr;
}

QStringList LabelImportSheet::columnLabels() const
{
    QStringList labels;
    for (QWidget* w : m_columnLabels) {
        labels << static_cast<ui::ElidedLabel*>(w)->text();
    }
    return labels;
}

QString LabelImportSheet::policyDescription() const { return m_policyDescription->text(); }

QString LabelImportSheet::previewHeading() const
{
    return m_previewHeading ? m_previewHeading->text() : QString();
}

QStringList LabelImportSheet::previewLines() const
{
    QStringList lines;
    for (QWidget* w : m_previewLines) {
        lines << static_cast<ui::ElidedLabel*>(w)->text();
    }
    return lines;
}

QStringList LabelImportSheet::outcomeTexts() const
{
    QStringList texts;
    if (!m_outcomeView) {
        return texts;
    }
    // The search also finds symbols and the lines of the error list; the first are left out by
    // font family, the second by their ancestor, since errorLines() returns them. The disclosure
    // is a tool button, not a label, so its text is added separately at the end.
    for (QLabel* label : m_outcomeView->findChildren<QLabel*>()) {
        if (label->font().family() != ui::symbols::font(10).family() &&
            !(m_errorBox && m_errorBox->isAncestorOf(label))) {
            texts << label->text();
        }
    }
    if (m_disclosure) {
        texts << m_disclosure->text();
    }
    return texts;
}

QStringList LabelImportSheet::errorLines() const
{
    QStringList lines;
    if (m_errorBox) {
        for (QLabel* label : m_errorBox->findChildren<QLabel*>()) {
            lines << label->text();
        }
    }
    return lines;
}

// False as well when there were no errors, as no box is made then.
bool LabelImportSheet::errorsExpanded() const { return m_errorBox && !m_errorBox->isHidden(); }

}  // namespace quelto::labels
