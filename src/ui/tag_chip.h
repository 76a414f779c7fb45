#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "ui/focus_handover.h"
#include "ui/theme.h"

class QLayout;

namespace quelto::ui {

class ChipLabelButton;
class ChipRemoveButton;

// A capsule that shows one short text in one of three styles, with an optional leading symbol
// (active-filter style only), an optional tap action on the label and an optional remove
// button at its trailing end. The label and the remove symbol are separate buttons: a click
// on one never runs the other. A label too long for the space is cut with an ellipsis; the
// remove symbol always keeps its size. Make a new chip when its label or actions change.
class TagChip final : public QWidget {
    Q_OBJECT
public:
    enum class Style { Neutral, ActiveFilter, Selected };
    using Action = std::function<void()>;

    struct Colors {
        QColor fill;
        QColor text;
        QColor border;
        QColor removeTint;
        QColor symbolTint;
    };

    explicit TagChip(const QString& label, Style style = Style::Neutral,
                     const std::optional<QString>& icon = std::nullopt, Action onTap = {},
                     Action onRemove = {}, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    Style style() const { return m_style; }
    void setStyle(Style style);
    bool isTappable() const { return bool(m_onTap); }
    bool isRemovable() const { return bool(m_onRemove); }
    // Whether the leading symbol is drawn: only in the active-filter style with an icon.
    bool showsSymbol() const;
    // "xmark.circle.fill" in the selected style, "xmark" otherwise.
    QString removeSymbol() const;
    int trailingPadding() const;
    static Colors colorsFor(const theme::Scheme& scheme, Style style);

    // The child buttons, for layout checks and keyboard users.
    QWidget* labelButton() const;
    QWidget* removeButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    int symbolExtent() const;
    int removeExtent() const;
    int leadingRun() const;   // symbol and gap, or 0
    int trailingRun() const;  // gap and remove symbol, or 0

    QString m_label;
    Style m_style;
    std::optional<QString> m_icon;
    Action m_onTap;
    Action m_onRemove;
    ChipLabelButton* m_labelButton;
    ChipRemoveButton* m_removeButton = nullptr;
};

// The chips `flow` holds, in order, as the entries of a row whose focus RowFocus keeps: each
// stands for its label.
QList<RowEntry> chipEntries(const QLayout* flow);

}  // namespace quelto::ui
