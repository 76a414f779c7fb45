#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace quelto::ui {
class FlowLayout;
class InputBox;
}  // namespace quelto::ui

namespace quelto::library {

// The tag token field of the batch metadata edit sheet: the tokens as removable chips above a
// text input, and under it up to eight suggestions that contain the typed text. Return or a
// comma turns the typed text into a token (lower-cased, trimmed, once without regard to case);
// Backspace in an empty input removes the last token. Return is taken by the field, so the
// dialog's default button does not fire while typing a tag.
//
// The field edits only its token list; the owner reads tokens() and follows tokensChanged().
class BatchTagField final : public QWidget {
    Q_OBJECT
public:
    BatchTagField(const QString& placeholder, QWidget* parent = nullptr);

    const QStringList& tokens() const { return m_tokens; }
    void setTokens(const QStringList& tokens);
    // Candidate names in the owner's order.
    void setSuggestions(const QStringList& suggestions);
    const QStringList& suggestions() const { return m_suggestions; }

    QLineEdit* input() const;
    // The suggestions shown now (for tests).
    QStringList shownSuggestions() const { return m_shown; }
    // Clicks a shown suggestion (tests; the rows do it on a click).
    void chooseSuggestion(const QString& suggestion);

Q_SIGNALS:
    void tokensChanged(const QStringList& tokens);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitInput();
    void onTextEdited(const QString& text);
    void writeTokens(QStringList tokens);
    void rebuildChips();
    void refreshSuggestions();

    QStringList m_tokens;
    QStringList m_suggestions;
    QStringList m_shown;
    QWidget* m_chips = nullptr;
    ui::FlowLayout* m_chipFlow = nullptr;
    ui::InputBox* m_box = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
};

}  // namespace quelto::library
