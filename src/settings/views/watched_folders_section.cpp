/*
 * Lists the watched folders as rows with a Remove button each, above buttons that add a folder or
 * look for new files. The section keeps no folder data: each refresh asks the functions in m_links
 * again and rebuilds the rows from their answers. The constructor builds the fixed widgets,
 * registers refresh with observe and then fills the list for the first time. User actions go out
 * through the same links, a removal only after a confirmation, and their results come back through
 * the next refresh.
 */
#include "settings/views/watched_folders_section.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "ui/symbols.h"
#include "ui/views/confirmation_alert.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

QString watchedFolderName(const QString& displayPath)
{
    // QFileInfo takes the text after the last slash, so a path that ends in one would give an
    // empty name without cleaning. A root such as "/" still gives an empty name.
    return QFileInfo(QDir::cleanPath(displayPath)).fileName();
}

WatchedFoldersSection::WatchedFoldersSection(WatchedFoldersLinks links, QWidget* parent)
    : SettingsSection(QStringLiteral("Watched Folders"),
                      QStringLiteral("QUELTO scans these folders when it starts and asks before "
                                     "importing new files. Files stay where they are and are "
                                     "never moved or changed."),
                      parent),
      m_links(std::move(links))
{
    // This widget holds nothing but the rows, since refresh empties its whole layout. The
    // separator and the buttons are added beside it and so survive a rebuild.
    m_list = new QWidget(card());
    m_list->setObjectName(QStringLiteral("folderList"));
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    addContent(m_list);
    addContent(new RowSeparator);

    auto* actions = new QWidget(card());
    auto* actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(16, 12, 16, 12);
    actionLayout->setSpacing(16);
    m_add = new PlainButton(QStringLiteral("Add…"), theme::font13(), &theme::Scheme::accent, actions);
    m_find = new PlainButton(QStringLiteral("Find New Files Now"), theme::font13(),
                             &theme::Scheme::accent, actions);
    actionLayout->addWidget(m_add);
    actionLayout->addWidget(m_find);
    actionLayout->addStretch(1);
    addContent(actions);

    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_links.choose) {
            m_links.choose(window());
        }
    });
    connect(m_find, &QAbstractButton::clicked, this, [this] {
        if (m_links.rescan) {
            m_links.rescan();
        }
        // Reads the scanning flag again at once, so the button does not depend on observe to show
        // that a scan began.
        refresh();
    });
    if (m_links.observe) {
        m_links.observe(this, [this] { refresh(); });
    }
    // Needs m_list, m_add and m_find, so it and the observe registration come after all three are
    // created.
    refresh();
}

void WatchedFoldersSection::showEvent(QShowEvent* event)
{
    SettingsSection::showEvent(event);
    // The rows are not rebuilt here; what load changes reaches them through the observe callback.
    if (m_links.load) {
        m_links.load();
    }
}

void WatchedFoldersSection::refresh()
{
    const std::vector<WatchedFolderRow> folders =
        m_links.folders ? m_links.folders() : std::vector<WatchedFolderRow>{};
    const bool finding = m_links.isFindingNewFiles && m_links.isFindingNewFiles();
    // A missing function counts as open, whereas a missing isFindingNewFiles counts as not
    // scanning.
    const bool open = !m_links.isLibraryOpen || m_links.isLibraryOpen();

    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // The widget is hidden because deleteLater keeps it until the event loop runs again, and it
    // would otherwise show among the new rows.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (folders.empty()) {
        auto* empty = new ThemedLabel(QStringLiteral("No folders yet."), theme::font13(),
                                      &theme::Scheme::textSecondary);
        empty->setObjectName(QStringLiteral("noFolders"));
        layout->addWidget(new SettingsRow(empty, nullptr));
    }
    bool first = true;
    for (const WatchedFolderRow& folder : folders) {
        if (!first) {
            layout->addWidget(new RowSeparator);
        }
        first = false;
        auto* nameLine = new QWidget;
        auto* nameLayout = new QHBoxLayout(nameLine);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(6);
        auto* name = new ThemedLabel(watchedFolderName(folder.displayPath), theme::font13(),
                                     &theme::Scheme::textPrimary);
        name->setObjectName(QStringLiteral("folderName"));
        name->setElideMode(Qt::ElideRight);
        nameLayout->addWidget(name);
        if (!folder.available) {
            auto* warning = new ThemedLabel(ui::symbols::glyph(u"exclamationmark.triangle.fill"),
                                            ui::symbols::font(11), &theme::Scheme::warning);
            warning->setObjectName(QStringLiteral("folderWarning"));
            warning->setToolTip(QStringLiteral(
                "This folder can't be scanned. Check that the drive or folder exists."));
            nameLayout->addWidget(warning);
        }
        nameLayout->addStretch(1);
        auto* path = new ThemedLabel(folder.displayPath, theme::font11(), &theme::Scheme::textTertiary);
        path->setObjectName(QStringLiteral("folderPath"));
        path->setToolTip(ui::plainToolTip(folder.displayPath));
        path->setElideMode(Qt::ElideMiddle);
        auto* scanned = new ThemedLabel(folder.lastScanText, theme::font11(), &theme::Scheme::textTertiary);
        scanned->setObjectName(QStringLiteral("folderLastScan"));
        auto* remove = new PlainButton(QStringLiteral("Remove"), theme::font12(),
                                       &theme::Scheme::textSecondary);
        remove->setEnabled(open);
        // The lambda copies the row, because the vector it refers to ends with this call.
        connect(remove, &QAbstractButton::clicked, this, [this, folder] { confirmRemoval(folder); });
        layout->addWidget(new SettingsRow(twoLineStack(nameLine, path, scanned), remove));
    }
    m_add->setEnabled(open && !finding);
    m_find->setText(finding ? QStringLiteral("Finding New Files…") : QStringLiteral("Find New Files Now"));
    // Unlike Add, this also needs a folder to scan: an open, idle library without folders has Add
    // enabled and Find disabled.
    m_find->setEnabled(open && !finding && !folders.empty());
    m_find->updateGeometry();
}

void WatchedFoldersSection::confirmRemoval(const WatchedFolderRow& folder)
{
    // One confirmation at a time. m_confirm is a QPointer and turns null when the box is
    // destroyed, so nothing has to reset it.
    if (m_confirm) {
        return;
    }
    const QString name = watchedFolderName(folder.displayPath);
    const QString title = QStringLiteral("Stop watching \"%1\"?").arg(name);
    // The removal belongs to the library model: it runs on even when the pane goes.
    m_confirm = ui::openConfirmation(
        window(),
        {title,
         QStringLiteral("Tracks already in your library will stay. Your audio files on disk are never changed."),
         QStringLiteral("Stop Watching"), QStringLiteral("Cancel"), QMessageBox::Warning, name},
        [remove = m_links.remove, id = folder.id] {
            // Works on copies of the function and the id and never touches the section, which may
            // be gone by now.
            if (remove) {
                remove(id);
            }
        });
}

}  // namespace quelto::settings::views
