#pragma once

#include <QToolButton>

namespace quelto::ui {

// The face of a filter bar's "More Filters" menu: a filter symbol, the caller's text and a
// chevron, emphasised while any filter behind the menu is active. The caller gives it its menu
// (setMenu) and puts the count into the text if it wants it shown. A text too long for the
// space is shortened at its end.
class MoreFiltersLabel final : public QToolButton {
    Q_OBJECT
public:
    explicit MoreFiltersLabel(const QString& label, int activeCount = 0,
                              QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    int activeCount() const { return m_activeCount; }
    void setActiveCount(int count);
    bool isActive() const { return m_activeCount > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    int m_activeCount;
};

}  // namespace quelto::ui
