#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quelto::ui {

class FlowLayout;
class InputBox;
class SuggestionList;
class TagChip;

// Edits a list of genres kept as one comma-separated text: removable chips, an input that
// commits on Enter or a comma, inline suggestions while typing, and genres the caller locks
// (given folded, foldCase) that cannot be removed. Backspace in the empty input removes the last
// unlocked genre. Every change rewrites the text in its normal form ("A, B, C").
class GenreTokenField final : public QWidget {
    Q_OBJECT
public:
    GenreTokenField(const QStringList& suggestions, const QSet<QString>& lockedGenres,
                    const QString& placeholder, QWidget* parent = nullptr);

    QString rawString() const { return m_raw; }
    // Shows a text set by the caller; does not emit rawStringEdited.
    void setRawString(const QString& raw);
    void setSuggestions(const QStringList& suggestions);
    void setLockedGenres(const QSet<QString>& locked);

    QLineEdit* inputEdit() const;
    QString input() const;
    // Empties the input without committing what was typed there: the caller's text was
    // replaced (another record, its stored value again), and half a genre typed for the old
    // one must not be added to the new one.
    void clearInput();
    QList<TagChip*> chips() const { return m_chips; }
    SuggestionList* suggestionList() const { return m_list; }

Q_SIGNALS:
    void rawStringEdited(const QString& raw);
    // The input takes the focus: suggestions worked out only when needed can be set now.
    void suggestionsWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyHintColour();
    void write(const QString& raw);
    void rebuildChips();
    void refreshSuggestions();
    // Sets the input's text without treating it as typed (no comma commits).
    void setInputQuietly(const QString& text);
    void inputChanged(const QString& text);
    void commitInput();
    void take(const QString& suggestion);
    bool removeLastUnlocked();

    QStringList m_suggestions;
    QSet<QString> m_locked;
    QString m_raw;
    QWidget* m_chipHost;
    FlowLayout* m_chipFlow;
    QList<TagChip*> m_chips;
    InputBox* m_box;
    SuggestionList* m_list;
    QLabel* m_hint;
    bool m_inputFocused = false;
    bool m_settingInput = false;
};

}  // namespace quelto::ui
