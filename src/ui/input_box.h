#pragma once

#include <optional>

#include <QWidget>

class QLineEdit;

namespace quelto::ui {

// The input box of the form rows: a plain single-line field in font12 and textPrimary, padded
// 8 above and below and 12 at the sides, on a rounded box (radius 6) filled with bgSurface2
// inside a 1-pixel borderDefault outline. Its look does not change with the focus.
class InputBox final : public QWidget {
    Q_OBJECT
public:
    explicit InputBox(QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTextColour();
    QLineEdit* m_edit;
};

// A one-line label of fixed width in font12 and textSecondary, cut at its end when too long,
// hidden from assistive technology (the field it names carries the name).
class RowLabel final : public QWidget {
    Q_OBJECT
public:
    RowLabel(const QString& text, int width, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The inline suggestion list: rows of text with 1-pixel separators on the input box's fill and
// outline, one row optionally highlighted in accent. It lies in the flow of the layout. Rows
// take clicks without taking the keyboard focus.
class SuggestionList final : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionList(QWidget* parent = nullptr);

    // The field the list serves: a click on a row leaves the keyboard focus in it. Otherwise a
    // parent that takes focus on a click (a scroll area) would take it from the field, whose
    // list then closes under the pointer before the click arrives.
    void setField(QWidget* field);

    void setItems(const QStringList& items, std::optional<int> highlighted = std::nullopt);
    QStringList items() const { return m_items; }
    std::optional<int> highlighted() const { return m_highlighted; }
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<int> rowHeights(int width) const;
    void layoutRows();

    QStringList m_items;
    std::optional<int> m_highlighted;
    QList<QWidget*> m_rows;
};

}  // namespace quelto::ui
