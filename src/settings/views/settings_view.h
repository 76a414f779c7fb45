#pragma once

#include <array>
#include <functional>

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quelto {
class Preferences;
}

namespace quelto::settings::views {

// One sidebar entry. The id is stored (the remembered selection) and is not a position.
struct SettingsPaneEntry {
    int id;
    const char16_t* title;
};

// The sidebar in display order.
inline constexpr std::array<SettingsPaneEntry, 8> kSettingsPanes = {{
    {0, u"General"},
    {1, u"Audio"},
    {7, u"Playback"},
    {2, u"Artist"},
    {8, u"Tags"},
    {3, u"Appearance"},
    {5, u"Data"},
    {6, u"Diagnostics"},
}};

// The pane id shown for a stored selection: itself when it names a pane, else General (0).
int shownPaneId(int storedTab);

// A sidebar entry: its title on a rounded highlight (accentMuted) while selected.
class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRow(int paneId, const QString& title, QWidget* parent = nullptr);
    int paneId() const { return m_paneId; }
    bool isSelectedRow() const { return m_selected; }
    void setSelectedRow(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_paneId;
    bool m_selected = false;
};

// The content of the Settings window: a 168-pixel sidebar of the eight panes, a 1-pixel rule
// and the selected pane, 680 × 520 in all. The selection is stored under
// "quelto.settings.selectedTab" the moment a row is clicked. Every change of selection and
// every new showing of the window builds a fresh pane, so no pane state survives either.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // Builds the pane of one of the eight ids; null gives a plain placeholder.
    using PaneFactory = std::function<QWidget*(int paneId)>;

    SettingsView(Preferences& preferences, PaneFactory panes, QWidget* parent = nullptr);

    // The stored selection, as stored (an id of no pane included).
    int storedTab() const;
    // The id of the pane on show.
    int shownPane() const { return m_shownPane; }
    QWidget* currentPane() const { return m_pane; }
    const QList<SettingsSidebarRow*>& sidebarRows() const { return m_rows; }

    static constexpr int kWidth = 680;
    static constexpr int kHeight = 520;
    static constexpr int kSidebarWidth = 168;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void selectRow(int paneId);
    void rebuildPane();

    Preferences& m_preferences;
    PaneFactory m_factory;
    QList<SettingsSidebarRow*> m_rows;
    QWidget* m_detail = nullptr;
    QPointer<QWidget> m_pane;
    int m_shownPane = -1;
    bool m_stale = true;
};

}  // namespace quelto::settings::views
