#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "settings/views/settings_widgets.h"

#include <QMessageBox>

namespace quelto::settings::views {

struct TagListEntry {
    QString id;
    QString name;
    qint64 trackCount = 0;  // every track linked to it, Recently Deleted included
};

struct TagsPaneLinks {
    // Every tag by name with its count, counted in one pass. Empty function: no library.
    std::function<std::vector<TagListEntry>()> tags;
    // Removes the tag from every track and deletes it; the model then republishes its tags.
    std::function<void(const QString& tagId)> deleteTag;
    // Calls `onChange` whenever the tags change, while `context` lives.
    std::function<void(QObject* context, std::function<void()> onChange)> observe;
};

// "1 track", else "N tracks" (0 included).
QString trackCountPhrase(qint64 count);

// The rows of the tags: name over count, painted, with a rule between rows, and at the
// trailing edge of each a borderless "Delete" button that Tab reaches and Space presses. Only
// the rows in view are painted.
class TagListView : public QWidget {
    Q_OBJECT
public:
    explicit TagListView(QWidget* parent = nullptr);
    void setEntries(std::vector<TagListEntry> entries);
    const std::vector<TagListEntry>& entries() const { return m_entries; }
    QSize sizeHint() const override;
    // Where a row's Delete button sits.
    QRect deleteRect(int row) const;
    PlainButton* deleteButton(int row) const { return m_deletes.value(row); }
    static constexpr int kRowHeight = 56;

Q_SIGNALS:
    void deleteClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowAt(int y) const;
    int rowTop(int row) const { return row * (kRowHeight + 1); }
    void placeButtons();
    std::vector<TagListEntry> m_entries;
    QList<PlainButton*> m_deletes;
};

// The Tags pane: every tag with its number of tracks, each deletable after a confirmation.
class TagsPane : public SettingsPage {
    Q_OBJECT
public:
    explicit TagsPane(TagsPaneLinks links, QWidget* parent = nullptr);

    void reload();
    TagListView* list() const { return m_list; }
    ThemedLabel* emptyText() const { return m_empty; }
    QMessageBox* pendingConfirmation() const { return m_confirm; }
    void confirmDelete(int row);

private:
    TagsPaneLinks m_links;
    TagListView* m_list;
    ThemedLabel* m_empty;
    QPointer<QMessageBox> m_confirm;
};

}  // namespace quelto::settings::views
