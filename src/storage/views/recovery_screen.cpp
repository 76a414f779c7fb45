/*
 * Builds the failure screen as one centred column and turns its buttons into calls on the
 * bootstrap. The constructor derives the explanation from the error, creates the widgets and sets
 * the minimum size. It also decides which optional widgets exist; the pointers of the others stay
 * null, so later code tests them. Colours are kept apart from the layout, in applyScheme. Retry
 * and reset are posted with the bootstrap as receiver, so neither needs this screen to exist when
 * it runs.
 */
#include "storage/views/recovery_screen.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "storage/database_bootstrap.h"
#include "storage/recovery_texts.h"
#include "ui/action_button.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/disclosure.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/text_styles.h"

namespace quelto::storage {

namespace {

// The width adds up from the values below: 420 for the title and details plus 40 of padding on
// both sides is 500.
constexpr int kMinimumWidth = 500;
constexpr int kMinimumHeight = 360;
constexpr int kPadding = 40;
constexpr int kSpacing = 20;
constexpr int kTextWidth = 380;
constexpr int kDetailsWidth = 420;
constexpr int kButtonSpacing = 12;
constexpr int kButtonRowTopPadding = 8;
constexpr int kDetailsTopPadding = 8;

// Posts the quit instead of running it, so the click handler that asked for it returns first.
void quitApplication()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

QPushButton* plainButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(ui::theme::fontBody());
    button->setAutoDefault(false);
    // The style's own padding leaves the title against the bezel.
    button->setMinimumWidth(button->sizeHint().width() + 12);
    ui::addPointingHandCursor(button);
    return button;
}

}  // namespace

// m_explanation is computed from m_error, not from the parameter, which has been moved from by
// then; the error must therefore stay declared before it. An empty `quit` falls back to
// quitApplication.
RecoveryScreen::RecoveryScreen(Error error, DatabaseBootstrap& bootstrap, QWidget* parent,
                               std::function<void()> quit)
    : ThemedWidget(parent),
      m_error(std::move(error)),
      m_explanation(explainRecovery(m_error)),
      m_bootstrap(bootstrap),
      m_quitApplication(quit ? std::move(quit) : std::function<void()>(quitApplication))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    // This stretch and the equal one after the buttons share the spare height, which centres the
    // content vertically.
    column->addStretch(1);

    m_icon = new QLabel(ui::symbols::glyph(u"exclamationmark.triangle.fill"), this);
    m_icon->setFont(ui::symbols::font(ui::symbols::pixelSizeFor(ui::theme::font48())));
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_title = new ui::ParagraphLabel(m_explanation.title, kDetailsWidth, this);
    m_title->setFont(ui::text_styles::title2(QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    m_detail = new ui::ParagraphLabel(m_explanation.detail, kTextWidth, this);
    m_detail->setFont(ui::text_styles::callout());
    m_detail->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_detail, 0, Qt::AlignHCenter);

    if (m_explanation.advice) {
        m_advice = new ui::ParagraphLabel(*m_explanation.advice, kTextWidth, this);
        m_advice->setFont(ui::text_styles::footnote());
        m_advice->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_advice, 0, Qt::AlignHCenter);
    }

    // "Technical details": a disclosure, collapsed until asked for.
    auto* details = new QWidget(this);
    details->setFixedWidth(kDetailsWidth);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(kDetailsTopPadding);
    m_detailsToggle =
        ui::makeDisclosureButton(texts::kTechnicalDetails, ui::text_styles::caption(), details);
    detailsColumn->addWidget(m_detailsToggle, 0, Qt::AlignLeft);
    m_detailsText = new QLabel(technicalDetails(m_error), details);
    m_detailsText->setFont(ui::text_styles::caption2Monospaced());
    // Error text can hold characters that look like markup; plain text shows them as they are.
    m_detailsText->setTextFormat(Qt::PlainText);
    m_detailsText->setWordWrap(true);
    m_detailsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detailsText->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    m_detailsText->setVisible(false);
    detailsColumn->addWidget(m_detailsText);
    // isVisibleTo asks whether the text would show if the screen did. isVisible is false as long
    // as the screen itself is hidden, so a toggle at that time could open the details but not
    // close them.
    connect(m_detailsToggle, &QToolButton::clicked, this,
            [this] { setDetailsShown(!m_detailsText->isVisibleTo(this)); });
    column->addWidget(details, 0, Qt::AlignHCenter);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, kButtonRowTopPadding, 0, 0);
    row->setSpacing(kButtonSpacing);
    m_retry = new ui::PrimaryActionButton(texts::kRetry, std::nullopt,
                                          ui::ActionButton::Size::Default, buttons);
    connect(m_retry, &ui::ActionButton::triggered, this, &RecoveryScreen::retry);
    m_showInFileManager = plainButton(texts::kShowInFileManager, buttons);
    connect(m_showInFileManager, &QPushButton::clicked, this,
            [this] { m_bootstrap.revealDatabaseFile(); });
    if (m_explanation.offersReset) {
        m_reset = plainButton(texts::kResetLocalLibrary, buttons);
        connect(m_reset, &QPushButton::clicked, this, &RecoveryScreen::confirmReset);
    }
    m_quit = plainButton(texts::kQuit, buttons);
    connect(m_quit, &QPushButton::clicked, this, [this] { m_quitApplication(); });
    // Sets the order from left to right. The casts give the list one element type, and a reset
    // button that was not created is passed over as null.
    for (QWidget* button :
         {static_cast<QWidget*>(m_retry), static_cast<QWidget*>(m_showInFileManager),
          static_cast<QWidget*>(m_reset), static_cast<QWidget*>(m_quit)}) {
        if (button != nullptr) {
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
    }
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // At least 500 × 360, and never narrower than the button row.
    const QSize needed = column->minimumSize();
    // Measured while the details text is hidden, so that text adds nothing. A column that needs
    // 560 × 340 gives 560 × 360, the larger value on each side.
    setMinimumSize(std::max(kMinimumWidth, needed.width()),
                   std::max(kMinimumHeight, needed.height()));

    // Return is the window's default action while the screen is shown.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &RecoveryScreen::retry);
    }

    // Stays last, since applyScheme uses the labels and buttons created above.
    ensureScheme();
}

RecoveryScreen::~RecoveryScreen() = default;

// Defined here because the header only forward-declares the button's class, and the conversion to
// QAbstractButton needs its full definition.
QAbstractButton* RecoveryScreen::retryButton() const { return m_retry; }

QMessageBox* RecoveryScreen::resetConfirmation() const { return m_confirmation.data(); }

void RecoveryScreen::applyScheme(const ui::theme::Scheme& scheme)
{
    setPalette(ui::paletteFor(scheme));
    ui::setForeground(m_icon, scheme.warning);
    ui::setForeground(m_title, scheme.textPrimary);
    ui::setForeground(m_detail, scheme.textSecondary);
    if (m_advice != nullptr) {
        ui::setForeground(m_advice, scheme.textSecondary);
    }
    ui::setForeground(m_detailsToggle, scheme.textTertiary);
    ui::setForeground(m_detailsText, scheme.textTertiary);
    if (m_reset != nullptr) {
        ui::setForeground(m_reset, scheme.error);
    }
}

void RecoveryScreen::paintBackground(QPainter& painter)
{
    painter.fillRect(rect(), scheme().bgCanvas);
}

void RecoveryScreen::retry()
{
    // From the event loop: the state change may replace this screen.
    DatabaseBootstrap* bootstrap = &m_bootstrap;
    // The lambda captures the bootstrap and not `this`, so the call still runs after the screen is
    // gone. As the context object, the bootstrap also cancels the call if it is destroyed first.
    QMetaObject::invokeMethod(
        bootstrap, [bootstrap] { bootstrap->setup(); }, Qt::QueuedConnection);
}

void RecoveryScreen::confirmReset()
{
    // An open box blocks a second one. The QPointer turns null by itself when the box is
    // destroyed, and the next click can ask again.
    if (m_confirmation || m_reset == nullptr) {
        return;
    }
    DatabaseBootstrap* bootstrap = &m_bootstrap;
    m_confirmation = ui::openConfirmation(
        this,
        ui::Confirmation{texts::kResetConfirmTitle, texts::kResetConfirmMessage, texts::kReset,
                         texts::kCancel},
        [bootstrap] {
            // Posted so that the box's callback returns before the reset changes the state.
            QMetaObject::invokeMethod(
                bootstrap, [bootstrap] { bootstrap->resetLocalLibrary(); }, Qt::QueuedConnection);
        });
}

void RecoveryScreen::setDetailsShown(bool shown)
{
    // Button and text change together, as the next click reads the current state from the text
    // alone.
    ui::setDisclosed(m_detailsToggle, shown);
    m_detailsText->setVisible(shown);
}

}  // namespace quelto::storage
