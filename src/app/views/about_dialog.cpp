/*
 * Builds the about box as one column: the icon if the application has one, the name, version,
 * credits and an OK button. creditsHtml() assembles the credits as rich text with the help of
 * link(), and activated links are passed to the openLink function the caller gave instead of being
 * opened here. The colours come from the scheme found through the parent and are read once, in the
 * constructor.
 */
#include "app/views/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_links.h"
#include "platform/version.h"
#include "app/views/shell_texts.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

QString link(const QUrl& url, const QString& text, const QColor& colour)
{
    // All three values go into one arg() call, which fills the placeholders in a single pass.
    // Chained calls could take the percent codes of an encoded address, such as %20, for
    // placeholders.
    return u"<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>"_s.arg(
        url.toString(QUrl::FullyEncoded).toHtmlEscaped(), colour.name(), text.toHtmlEscaped());
}

}  // namespace

QString AboutDialog::creditsHtml(const QColor& secondary, const QColor& linkColour)
{
    const QString middleDot = u"&nbsp;&nbsp;\u00B7&nbsp;&nbsp;"_s;
    // link() escapes its own text, so the link captions are passed raw; escaping them twice would
    // show "&amp;" for an ampersand.
    return u"<div style=\"color:%1\"><b>%2</b><br><br>%3<br><br>%4 %5<br><br>%6%7%8</div>"_s.arg(
        secondary.name(), texts::kTagline.toString().toHtmlEscaped(),
        texts::kDescription.toString().toHtmlEscaped(), texts::kSupport.toString().toHtmlEscaped(),
        link(links::contactEmail(), links::contactAddress(), linkColour),
        link(links::terms(), texts::kTermsOfService.toString(), linkColour), middleDot,
        link(links::privacy(), texts::kPrivacyPolicy.toString(), linkColour));
}

AboutDialog::AboutDialog(std::function<void(const QUrl&)> openLink, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(texts::kAboutItem.toString());
    const ui::SchemePtr scheme = ui::schemeFor(parent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 20);
    column->setSpacing(6);

    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(appIcon.pixmap(72, 72));
        icon->setAlignment(Qt::AlignHCenter);
        column->addWidget(icon);
    }

    auto* name = new QLabel(texts::kAppName.toString(), this);
    name->setFont(ui::theme::font20Semibold());
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);

    auto* version = new QLabel(texts::kVersionLine.toString().arg(appVersionString()), this);
    version->setFont(ui::theme::font11());
    version->setAlignment(Qt::AlignHCenter);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette versionPalette = version->palette();
    versionPalette.setColor(QPalette::WindowText, scheme->textSecondary);
    version->setPalette(versionPalette);
    column->addWidget(version);
    column->addSpacing(12);

    m_credits = new QLabel(creditsHtml(scheme->textSecondary, scheme->accent), this);
    m_credits->setTextFormat(Qt::RichText);
    m_credits->setFont(ui::theme::font11());
    m_credits->setAlignment(Qt::AlignHCenter);
    m_credits->setWordWrap(true);
    // With true, QLabel would open links itself and not emit linkActivated(), so openLink would
    // not be called.
    m_credits->setOpenExternalLinks(false);
    m_credits->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_credits, &QLabel::linkActivated, this,
            [openLink = std::move(openLink)](const QString& href) {
                // Calling an empty std::function throws, so without a handler an activated link
                // does nothing.
                if (openLink) {
                    openLink(QUrl(href, QUrl::StrictMode));
                }
            });
    column->addWidget(m_credits);
    column->addSpacing(12);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(texts::kOk.toString(), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    // Less the side margins of 32 each, 296 pixels remain for the credits, which wrap to fit; only
    // the width is fixed, and the height is left to the layout.
    setFixedWidth(360);
}

}  // namespace quelto::app
