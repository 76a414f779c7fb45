#pragma once

#include <QLabel>

namespace quelto::ui {

// A wrapping label that asks for the width of its text on one line, up to a maximum, so that
// centred paragraphs are only as wide as they need to be and wrap beyond the maximum.
class ParagraphLabel : public QLabel {
    Q_OBJECT
public:
    ParagraphLabel(const QString& text, int maximumWidth, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Never wider than the maximum: layouts ask with their own width.
    int heightForWidth(int width) const override;

private:
    int naturalWidth() const;

    int m_maximumWidth;
};

// A word-wrapped label of outside text (a failure reason, a title, a path): shown as written,
// never read as markup, and a word wider than the label (a path, a UUID) breaks where it must
// (withBreakOpportunities) rather than widening the label, and whatever holds it, to its whole
// length. Selectable like any label when its interaction flags say so; what a selection copies
// (Ctrl+C, the context menu, the X11 selection) is the text as written, without the break
// opportunities it is shown with.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    // The text as written; QLabel::text() is the text as shown.
    QString plainText() const { return m_plainText; }
    void setPlainText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The selection as written, empty for none.
    QString selectedPlainText() const;

    QString m_plainText;
};

// A one-line label that shortens its text with an ellipsis where it does not fit (in the
// middle by default), and shows the whole text as its tooltip when shortened. At its size hint
// the text is whole.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
    Qt::TextElideMode m_mode;
};

// Wrapping text with extra space between its lines, as wide as its layout makes it and as
// high as its lines need at that width. Drawn in the palette's window text colour.
class SpacedText : public QWidget {
    Q_OBJECT
public:
    SpacedText(const QString& text, qreal lineSpacing, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the text out at `width`; calls `line` with each line's text range and top.
    template <class LineFn>
    qreal layOut(qreal width, LineFn&& line) const;

    QString m_text;
    qreal m_lineSpacing;
};

}  // namespace quelto::ui
