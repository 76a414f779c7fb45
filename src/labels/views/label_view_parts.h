#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

namespace quelto::ui::theme {
struct Scheme;
}

// Small pieces the label inspector and the New Label sheet share.
namespace quelto::labels {

// A plain-text label on at most `maxLines` lines: it wraps at word boundaries, and inside a
// word too wide for a line; when the text goes on past the last line, that line ends with an
// ellipsis and the whole text is the tooltip. Its height follows its width, and no text
// widens it.
class LineLimitedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    // QLabel::setText, with the tooltip following the new text.
    void setText(const QString& text);

    // The lines as painted at the label's current width.
    QStringList shownLines() const { return linesFor(contentsRect().width()); }
    // Whether those lines leave some of the text out.
    bool isShortened() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList linesFor(int width) const;
    void followText();

    int m_maxLines;
};

// The text box look of the sheet's and the inspector's fields, as a style sheet for a
// QLineEdit: font-12 text in textPrimary, padded 8 above and below and 12 at the sides, on a
// rounded (6) bgSurface2 box inside a 1-pixel outline in `stroke`.
QString textBoxStyle(const ui::theme::Scheme& colors, const QColor& stroke);

// The notes editor: font 12, 8 pixels of inset, a rounded surface with a 1-pixel border.
QPlainTextEdit* notesEditor(const ui::theme::Scheme& colors, QWidget* parent);
// The notes editor's look in `colors`, as a style sheet.
QString notesEditorStyle(const ui::theme::Scheme& colors);

}  // namespace quelto::labels
