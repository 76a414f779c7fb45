/*
 * Builds a foldable list of link rows over the model's draft, and a button that searches the web
 * for the draft. A typed edit goes into the draft, and the model's signals bring the result back:
 * a reset rewrites the row texts, a change decides again which buttons are usable, and a new
 * expanded state folds or unfolds the list. One index runs through linkFields(), the rows and the
 * open buttons, so the three must stay in the same order.
 */
#include "inspector/views/links_section.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "ui/action_button.h"
#include "ui/info_row.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::inspector {

using storage::Track;

namespace {
constexpr int kLinkLabelWidth = 88;
}

// The signals report only later changes, so the constructor ends by calling each follower once by
// hand.
LinksSection::LinksSection(TrackInspectorModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_toggle = new QToolButton(this);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toggle->setFont(ui::theme::font12());
    ui::addPointingHandCursor(m_toggle);
    header->addWidget(m_toggle);
    header->addStretch(1);
    m_search = new ui::SecondaryActionButton(texts::kSearchTrack.toString(), std::nullopt, this);
    header->addWidget(m_search);
    column->addLayout(header);
    connect(m_toggle, &QToolButton::clicked, this,
            [this] {
                // The flag is up only during this call, so a change of the expanded state from
                // elsewhere shows without animation. Lowering it afterwards also covers the paths
                // on which followExpanded() did not clear it, such as a toggle while the section
                // is hidden.
                m_animateNextFold = true;
                m_model.setLinksExpanded(!m_model.linksExpanded());
                m_animateNextFold = false;
            });
    connect(m_search, &ui::ActionButton::triggered, this, [this] {
        const QUrl url = webSearchUrl(webSearchQuery(m_model.draft()));
        if (url.isValid() && m_actions.open) {
            m_actions.open(url);
        }
    });

    m_rowsBox = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const auto& fields = linkFields();
    // m_rows and m_open have seven places and are indexed unchecked here, so linkFields() must not
    // grow beyond seven without them.
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* open = new QToolButton(m_rowsBox);
        open->setAutoRaise(true);
        open->setFixedSize(22, 22);
        open->setText(ui::symbols::glyph(u"arrow.up.right.square"));
        open->setFont(ui::symbols::font(13));
        ui::addPointingHandCursor(open);
        m_open[i] = open;
        auto* row = new ui::InfoRow(QString::fromUtf8(fields[i].label), kLinkLabelWidth, open, m_rowsBox);
        m_rows[i] = row;
        rows->addWidget(row);
        // The lambdas below outlive the loop, so each takes its own copy of the member pointer.
        const auto member = fields[i].member;
        connect(row, &ui::InfoRow::textEdited, this, [this, member](const QString& text) {
            m_model.editDraft([&](Track& draft) { draft.*member = optionalText(text); });
        });
        m_texts.add({row->lineEdit(),
                     [this, member] { return (m_model.draft().*member).value_or(QString()); },
                     [row] { return row->text(); },
                     [row](const QString& text) {
                         row->setText(text);
                         row->lineEdit()->setCursorPosition(0);  // a long address shows its start
                     },
                     {}});
        // The index is captured, not an address: the URL is worked out from the draft at the
        // click, so unsaved edits count.
        connect(open, &QToolButton::clicked, this, [this, i] {
            const QUrl url = linkUrl(int(i));
            if (url.isValid() && m_actions.open) {
                m_actions.open(url);
            }
        });
    }
    column->addWidget(m_rowsBox);

    connect(&m_model, &TrackInspectorModel::linksExpandedChanged, this, &LinksSection::followExpanded);
    connect(&m_model, &TrackInspectorModel::draftReset, this, &LinksSection::showDraft);
    connect(&m_model, &TrackInspectorModel::draftChanged, this, &LinksSection::followDraft);
    followExpanded();
    showDraft(false);
    ui::followApplicationScheme(this, [this] { followDraft(); });  // the open buttons' colour
    followDraft();
}

// Both the click and the enabled state in followDraft() ask this, so a button is enabled by the
// same test that lets it open. A missing normalizer, no result and an invalid result all give an
// invalid URL. The index is not checked.
QUrl LinksSection::linkUrl(int index) const
{
    if (!m_actions.normalize) {
        return {};
    }
    const std::optional<QUrl> url = m_actions.normalize(m_model.draft().*linkFields()[size_t(index)].member);
    return url && url->isValid() ? *url : QUrl();
}

void LinksSection::followExpanded()
{
    const bool expanded = m_model.linksExpanded();
    const QString chevron = ui::symbols::glyph(expanded ? u"chevron.down" : u"chevron.right");
    m_toggle->setText(chevron + QStringLiteral("  ") + texts::kTrackLinks.toString());
    m_toggle->setAccessibleName(expanded ? texts::kHideTrackLinks.toString()
                                         : texts::kShowTrackLinks.toString());
    // An animation stopped half-way does not emit finished(), so the handler below does not tidy
    // up after it; both paths from here set the height limit and the visibility anew.
    if (m_foldAnimation) {
        m_foldAnimation->stop();
    }
    // The toggle folds and unfolds over 0.18 s; a new track or a republish shows at once.
    if (!m_animateNextFold || !isVisible()) {
        m_rowsBox->setMaximumHeight(QWIDGETSIZE_MAX);
        m_rowsBox->setVisible(expanded);
        return;
    }
    m_animateNextFold = false;
    if (!m_foldAnimation) {
        m_foldAnimation = new QVariantAnimation(this);
        m_foldAnimation->setDuration(kFoldMs);
        m_foldAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_foldAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& height) { m_rowsBox->setMaximumHeight(height.toInt()); });
        // Connected once but used for folding and unfolding alike, so it asks the model for the
        // state at the end instead of capturing one.
        connect(m_foldAnimation, &QVariantAnimation::finished, this, [this] {
            m_rowsBox->setMaximumHeight(QWIDGETSIZE_MAX);
            m_rowsBox->setVisible(m_model.linksExpanded());
        });
    }
    // The size hint comes from the layout and ignores the maximum height, so it is the full height
    // even in the middle of a fold.
    const int full = m_rowsBox->sizeHint().height();
    // Starting from the present height keeps a reversal smooth: toggled again with the box at 80
    // of 200 px, it runs from 80 back to 0 without first jumping to 200.
    const int from = m_rowsBox->isVisible() ? m_rowsBox->height() : 0;
    // Limited before it is shown, else an unfolding box could appear at full height first.
    m_rowsBox->setMaximumHeight(from);
    m_rowsBox->setVisible(true);
    m_foldAnimation->setStartValue(from);
    m_foldAnimation->setEndValue(expanded ? full : 0);
    m_foldAnimation->start();
}

// Typing does not lead here: draftChanged goes to followDraft(), which leaves the row texts alone,
// so a field is not rewritten under the cursor.
void LinksSection::showDraft(bool byRepublish)
{
    // A link is kept as typed (it is stored trimmed): the row shows the draft's text.
    if (byRepublish) {
        m_texts.followRepublish();
    } else {
        m_texts.showAll();
    }
}

void LinksSection::followDraft()
{
    const auto scheme = ui::schemeFor(this);
    const auto& fields = linkFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool usable = linkUrl(int(i)).isValid();
        QToolButton* open = m_open[i];
        QPalette palette = open->palette();
        // The symbol is the button's text, hence ButtonText. Without a colour group, setColor()
        // covers the disabled state too, so the faded accent really shows there.
        palette.setColor(QPalette::ButtonText,
                         usable ? scheme->accent : ui::theme::withOpacity(scheme->accent, 0.25));
        open->setPalette(palette);
        open->setEnabled(usable);
        open->setToolTip(usable ? QString::fromUtf8(fields[i].help) : QString());
        open->setAccessibleName(usable ? QString::fromUtf8(fields[i].help) : QString());
    }
    const bool canSearch = !webSearchQuery(m_model.draft()).isEmpty();
    m_search->setActionEnabled(canSearch);
    m_search->setToolTip(canSearch ? texts::kSearchHelp.toString() : texts::kSearchDisabledHelp.toString());
}

}  // namespace quelto::inspector
