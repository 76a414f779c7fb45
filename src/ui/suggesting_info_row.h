#pragma once

#include <functional>
#include <memory>

#include <QWidget>

class QLineEdit;

namespace quelto::ui {

class InputBox;
class SuggestionList;
class SuggestionSession;

// A labelled one-line field with an inline autocomplete list (see SuggestionSession for the
// rules). Up and Down move the highlight, Return takes it, a click takes any row, Escape puts
// back the text the field had when it gained the focus. Without a commit action the field edits
// its text (value mode); with one it is an entry box that hands each committed text over and
// empties itself. The label column is left out when the label is empty.
class SuggestingInfoRow final : public QWidget {
    Q_OBJECT
public:
    using Commit = std::function<void(const QString&)>;

    SuggestingInfoRow(const QString& label, const QStringList& suggestions, int labelWidth,
                      const QString& placeholder, bool showSuggestionsOnFocus,
                      Commit onCommit = {}, QWidget* parent = nullptr);
    ~SuggestingInfoRow() override;

    QString text() const;
    // Shows a value set by the caller; does not emit textEdited.
    void setText(const QString& text);
    void setSuggestions(const QStringList& suggestions);

    QLineEdit* lineEdit() const;
    SuggestionList* suggestionList() const { return m_list; }
    const SuggestionSession& session() const { return *m_session; }

Q_SIGNALS:
    // Every change of the text the row makes: typing, taking, reverting, committing.
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the session's state: the field's text, the list and its highlight.
    void sync();

    std::unique_ptr<SuggestionSession> m_session;
    InputBox* m_box;
    SuggestionList* m_list;
    bool m_syncing = false;
};

}  // namespace quelto::ui
