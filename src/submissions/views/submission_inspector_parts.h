#pragma once

#include <QAbstractButton>
#include <QDateEdit>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// The inspector's small parts: one dated milestone row and the demo link's icon button.
namespace quelto::submissions {

// "Submitted", "Responded", ...: with a date, a date-only picker and "Clear"; without one,
// "Set date". The picker keeps the time of day of the stored instant; "Set date" stores now.
class MilestoneRow final : public QWidget {
    Q_OBJECT
public:
    MilestoneRow(const QString& label, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // Shows a value without reporting it.
    void setValue(const std::optional<QString>& isoDate);
    const std::optional<QString>& value() const { return m_value; }

    QDateEdit* picker() const { return m_picker; }
    QPushButton* setDateButton() const { return m_setDate; }
    QToolButton* clearButton() const { return m_clear; }
    void setColors(const QColor& label, const QColor& accent, const QColor& clear);

Q_SIGNALS:
    void edited(const std::optional<QString>& isoDate);

private:
    void store(const std::optional<QString>& isoDate);
    void showValue();

    std::optional<QString> m_value;
    bool m_showing = false;
    QLabel* m_label;
    QDateEdit* m_picker;
    QToolButton* m_clear;
    QPushButton* m_setDate;
};

// The link icon: a 22 x 22 button in the accent colour that opens the link, or, without a
// link, the same icon faded to a quarter, inert and without a tooltip.
class LinkIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkIconButton(QWidget* parent = nullptr);
    void setLink(const std::optional<QUrl>& url, const QString& help);
    const std::optional<QUrl>& link() const { return m_url; }
    bool isInert() const { return !m_url.has_value(); }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QUrl> m_url;
};

}  // namespace quelto::submissions
