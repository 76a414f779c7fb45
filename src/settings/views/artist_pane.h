#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QPointer>

#include "settings/artist_profile.h"
#include "settings/views/settings_widgets.h"

class QLineEdit;
#include <QMessageBox>

namespace quelto::settings::views {

struct ArtistPaneLinks {
    // The one store of the process (required). It is also the context of the scan's ending,
    // which outlives the pane.
    ArtistProfileStore* store = nullptr;
    // Runs the own-work scan off the GUI thread: the number of tracks marked, or nothing when
    // the write failed. Empty: no library, the scan button stays idle.
    std::function<QFuture<std::optional<int>>(ArtistProfile profile)> scan;
    // Posts "app.quelto.resetLibrary".
    std::function<void()> postResetLibrary;
    // Whether the library is open; while it is not (the recovery screen shows), the scan button
    // is disabled and no scan starts. Empty: open.
    std::function<bool()> isLibraryOpen;
    // Calls onChange (with `receiver` as context) when the library opens or fails to.
    std::function<void(QObject* receiver, std::function<void()> onChange)> observeLibraryOpen;
};

// The Artist pane: the artist profile, committed and saved on every keystroke, and the library
// scan that flags matching tracks as own work.
class ArtistPane : public SettingsPage {
    Q_OBJECT
public:
    explicit ArtistPane(ArtistPaneLinks links, QWidget* parent = nullptr);

    QLineEdit* namesField() const { return m_names; }
    QLineEdit* genreField() const { return m_genre; }
    QLineEdit* tagsField() const { return m_tags; }
    QLineEdit* bpmMinField() const { return m_bpmMin; }
    QLineEdit* bpmMaxField() const { return m_bpmMax; }
    QLineEdit* lufsField() const { return m_lufs; }
    QAbstractButton* scanButton() const { return m_scan; }
    // The result line under the scan button; hidden while empty.
    ThemedLabel* resultLine() const { return m_result; }
    QMessageBox* pendingConfirmation() const { return m_confirm; }
    bool isApplying() const { return m_applying; }

    // "Apply" of the confirmation: starts the scan.
    void startApply();

private:
    bool isLibraryOpen() const { return !m_links.isLibraryOpen || m_links.isLibraryOpen(); }
    void loadFromStore();
    void commit(const std::function<void(ArtistProfile&)>& change);
    void updateScanButton();
    void confirmApply();
    void finishApply(std::optional<int> flagged);

    ArtistPaneLinks m_links;
    QLineEdit* m_names;
    QLineEdit* m_genre;
    QLineEdit* m_tags;
    QLineEdit* m_bpmMin;
    QLineEdit* m_bpmMax;
    QLineEdit* m_lufs;
    QAbstractButton* m_scan;
    ThemedLabel* m_result;
    QPointer<QMessageBox> m_confirm;
    bool m_applying = false;
};

}  // namespace quelto::settings::views
