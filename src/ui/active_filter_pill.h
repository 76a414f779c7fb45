#pragma once

#include <functional>
#include <optional>

#include <QWidget>

class QToolButton;

namespace quelto::ui {

// A small capsule naming one restriction in force: an optional symbol, a text shown unchanged
// and a remove button, in the scheme's accent colour. The remove button runs the action; the
// rest of the pill does nothing. A text wider than kNameWidth (a long playlist or label name)
// is cut with an ellipsis and shown whole on hover, so the remove button stays near.
class ActiveFilterPill final : public QWidget {
    Q_OBJECT
public:
    ActiveFilterPill(const std::optional<QString>& icon, const QString& label,
                     std::function<void()> onRemove, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    std::optional<QString> icon() const { return m_icon; }
    QToolButton* removeButton() const { return m_remove; }
    // What the remove button runs from now on.
    void setOnRemove(std::function<void()> onRemove) { m_onRemove = std::move(onRemove); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    // The label as the pill shows it, and its tooltip when cut.
    void followLabel();
    int symbolSize() const;

    std::optional<QString> m_icon;
    QString m_label;
    std::function<void()> m_onRemove;
    QToolButton* m_remove = nullptr;
};

}  // namespace quelto::ui
