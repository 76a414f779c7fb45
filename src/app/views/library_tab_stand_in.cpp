/*
 * Stacks two notice strips above a page area that shows either the first-run page or a plain
 * placeholder. The constructor builds and connects everything, then calls follow() and
 * followPrompts() once; after that the same two methods run on change signals. The import session
 * store's prompts decide which strips are visible: buttons clear a prompt, and the strip goes when
 * the store reports the change. Chosen folders and prompted files are passed to ShellModels for
 * import. Without a session store both strips stay hidden.
 */
#include "app/views/library_tab_stand_in.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell_models.h"
#include "app/views/import_panels.h"
#include "app/views/placeholder_view.h"
#include "app/views/shell_texts.h"
#include "import/import_session_store.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

namespace {

constexpr double kStripFillOpacity = 0.10;
constexpr int kStripSpacing = 10;
constexpr double kStripSymbolSize = 14;

// Used both to measure the text in the constructor and to paint it, so the reserved width fits
// what is drawn.
QFont stripTextFont()
{
    QFont font = ui::theme::font12();
    font.setWeight(QFont::Medium);
    return font;
}

// The symbol font's line height serves as the width of the symbol's slot, in the layout and in
// painting alike.
int stripSymbolWidth() { return QFontMetrics(ui::symbols::font(kStripSymbolSize)).height(); }

}  // namespace

// The colour is kept as a pointer to a Scheme member, not as a QColor, so each paint looks it up
// in the scheme then in force.
ScanResultStrip::ScanResultStrip(const QString& symbol, QColor ui::theme::Scheme::*color,
                                 const QString& text, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_text(text)
{
    // The sentence is painted and not held by a label, so assistive tools can only get it from
    // this name.
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(kStripSpacing);
    // The symbol and the sentence are painted; this keeps their place in the row.
    const QFontMetrics textMetrics(stripTextFont());
    // With a symbol 20 wide and text 200 wide this reserves 20 + 10 + 200 = 230 after the left
    // margin of 12. paintEvent starts the text at 12 + 20 + 10 = 42, so it ends at 242, just where
    // the reserved space does.
    row->addSpacing(stripSymbolWidth() + kStripSpacing + textMetrics.horizontalAdvance(text));
    // Pushes buttons added later to the right edge, in the order of the addButton calls.
    row->addStretch(1);
    setMinimumHeight(textMetrics.height() + 16);
}

QAbstractButton* ScanResultStrip::addButton(const QString& title)
{
    auto* button = new QPushButton(title, this);
    button->setFont(ui::theme::font12());
    ui::addPointingHandCursor(button);
    layout()->addWidget(button);
    return button;
}

void ScanResultStrip::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    // A member pointer needs the raw pointer here, hence get().
    const QColor color = scheme.get()->*m_color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ui::theme::withOpacity(color, kStripFillOpacity));

    const QRectF symbolRect(12, 0, stripSymbolWidth(), height());
    ui::symbols::draw(painter, symbolRect, m_symbol, color, kStripSymbolSize);
    painter.setFont(stripTextFont());
    painter.setPen(scheme->textPrimary);
    // The rectangle runs past the right edge by its own offset; left alignment makes the extra
    // width harmless to the text's position.
    painter.drawText(QRectF(symbolRect.right() + kStripSpacing, 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

LibraryTabStandIn::LibraryTabStandIn(ShellModels& models, Preferences& preferences,
                                     OnboardingPage::Actions actions,
                                     import::ImportSessionStore* importSession, QWidget* parent)
    : QWidget(parent), m_models(models), m_importSession(importSession)
{
    m_chooseFolder = [this] { return chooseMusicFolder(window()); };
    // Replaces whatever importFolder the caller passed, and must happen before actions is moved
    // into the onboarding page. An empty folder means nothing was chosen. canImport() is asked
    // after the chooser returns, so the answer is current.
    actions.importFolder = [this] {
        const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
        if (!folder.isEmpty() && m_models.canImport()) {
            m_models.importFolder(folder);
        }
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_newFiles = new ScanResultStrip(u"plus.circle"_s, &ui::theme::Scheme::accent,
                                     texts::kNewFilesFound.toString(), this);
    connect(m_newFiles->addButton(texts::kLater.toString()), &QAbstractButton::clicked, this,
            [this] { m_importSession->setWatchImportPrompt(std::nullopt); });
    connect(m_newFiles->addButton(texts::kImportNewFiles.toString()), &QAbstractButton::clicked,
            this, &LibraryTabStandIn::importPromptedFiles);
    m_missingFiles = new ScanResultStrip(u"exclamationmark.triangle"_s,
                                         &ui::theme::Scheme::warning,
                                         texts::kSomeFilesMissing.toString(), this);
    connect(m_missingFiles->addButton(texts::kLater.toString()), &QAbstractButton::clicked, this,
            [this] { m_importSession->setWatchMissingPrompt(std::nullopt); });
    column->addWidget(m_newFiles);
    column->addWidget(m_missingFiles);

    m_stack = new QStackedWidget(this);
    m_onboarding = new OnboardingPage(preferences, std::move(actions), m_stack);
    m_placeholder = new PlaceholderView(u"music.note.list"_s, texts::kTabLibrary.toString(),
                                        texts::kNothingHereYet.toString(), m_stack);
    m_stack->addWidget(m_onboarding);
    m_stack->addWidget(m_placeholder);
    column->addWidget(m_stack, 1);

    connect(&m_models, &ShellModels::tracksChanged, this, &LibraryTabStandIn::follow);
    if (m_importSession) {
        connect(m_importSession, &import::ImportSessionStore::watchImportPromptChanged, this,
                &LibraryTabStandIn::followPrompts);
        connect(m_importSession, &import::ImportSessionStore::watchMissingPromptChanged, this,
                &LibraryTabStandIn::followPrompts);
    }
    // The signals tell of later changes only, so the first state is set here.
    follow();
    followPrompts();
}

void LibraryTabStandIn::follow()
{
    const bool firstRun = m_models.canImport() && m_models.isLibraryEmpty();
    // The cast gives both branches the common type QWidget*, which the conditional needs.
    m_stack->setCurrentWidget(firstRun ? static_cast<QWidget*>(m_onboarding) : m_placeholder);
}

void LibraryTabStandIn::followPrompts()
{
    // Only the prompt's presence counts, so one with an empty path list still shows the strip.
    m_newFiles->setVisible(m_importSession && m_importSession->watchImportPrompt());
    m_missingFiles->setVisible(m_importSession && m_importSession->watchMissingPrompt());
}

void LibraryTabStandIn::importPromptedFiles()
{
    // The prompt is copied before it is cleared, as the paths are still needed afterwards. A
    // prompt without paths is cleared too, but starts no import.
    const std::optional<import::WatchImportPrompt> prompt = m_importSession->watchImportPrompt();
    m_importSession->setWatchImportPrompt(std::nullopt);
    if (prompt && !prompt->filePaths.isEmpty()) {
        m_models.importPaths(prompt->filePaths);
    }
}

}  // namespace quelto::app
