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

// The rows of the tags, painted: name over count, "Delete" at the trailing edge, a rule between
// rows. One widget for any number of tags; only the rows in view are drawn.
class TagListView : public QWidget {
    Q_OBJECT
public:
    explicit TagListView(QWidget* parent = nullptr);
    void setEntries(std::vector<TagListEntry> entries);
    const std::vector<TagListEntry>& entries() const { return m_entries; }
    QSize sizeHint() const override;
    // Where a row's Delete button is drawn.
    QRect deleteRect(int row) const;
    static constexpr int kRowHeight = 56;

Q_SIGNALS:
    void deleteClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(int y) const;
    int rowTop(int row) const { return row * (kRowHeight + 1); }
    std::vector<TagListEntry> m_entries;
    int m_pressed = -1;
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
