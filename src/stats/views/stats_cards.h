#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "library/filter_vocabulary.h"
#include "stats/library_stats.h"
#include "ui/theme.h"

// The cards of the Statistics window. Each paints itself from its values and the colour scheme
// in force, so a new scheme or new values show at the next paint; none keeps other state.
namespace quelto::stats {

// The frame every card shares: the surface colour under a 1-pixel border, corners of 10.
class StatsCard : public QWidget {
    Q_OBJECT
public:
    StatsCard(int vPad, int hPad, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The content's height at this content width.
    virtual int contentHeight(int width) const = 0;
    // Paints the content into `area` (the card less its padding).
    virtual void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const = 0;
    // Values changed: new size, new paint.
    void contentChanged();

private:
    int m_vPad;
    int m_hPad;
};

// One labelled figure.
class KpiCard final : public StatsCard {
    Q_OBJECT
public:
    KpiCard(QString label, int valueSize = 28, bool accentValue = false, QWidget* parent = nullptr);
    void setValue(const QString& value);
    const QString& value() const { return m_value; }
    bool isAccented() const { return m_accent; }

protected:
    int contentHeight(int width) const override;
    void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const override;

private:
    QFont valueFont() const;
    QString m_label;
    QString m_value;
    int m_valueSize;
    bool m_accent;
};

// Names with their counts, in the order given; "–" when there are none.
class TopListCard final : public StatsCard {
    Q_OBJECT
public:
    TopListCard(QString title, bool dimTitle, QWidget* parent = nullptr);
    void setItems(std::vector<TopCount> items);
    const std::vector<TopCount>& items() const { return m_items; }

protected:
    int contentHeight(int width) const override;
    void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const override;

private:
    QString m_title;
    bool m_dim;
    std::vector<TopCount> m_items;
};

// A titled bar chart of counts, or its empty message. The year chart places its bars on a
// numeric axis (gaps between years stay gaps); the others are categories.
class HistogramCard final : public StatsCard {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        double position = 0;  // the year on a numeric axis; unused for categories
        qint64 count = 0;
    };
    static constexpr int kChartHeight = 110;

    HistogramCard(QString title, QString emptyMessage, bool numericAxis, QWidget* parent = nullptr);
    void setBars(std::vector<Bar> bars);
    const std::vector<Bar>& bars() const { return m_bars; }

    static std::vector<Bar> bpmBars(const std::vector<BpmBucketCount>& buckets);
    static std::vector<Bar> lufsBars(const std::vector<LufsRangeCount>& ranges);
    static std::vector<Bar> yearBars(const std::vector<YearCount>& years);

protected:
    int contentHeight(int width) const override;
    void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const override;

private:
    QString m_title;
    QString m_empty;
    bool m_numeric;
    std::vector<Bar> m_bars;
};

// The average low, mid and high deviations, or "–" unless all three exist.
class AvgFreqProfileCard final : public StatsCard {
    Q_OBJECT
public:
    explicit AvgFreqProfileCard(QWidget* parent = nullptr);
    void setValues(std::optional<double> low, std::optional<double> mid, std::optional<double> high);
    // "+2.3 dB" for 2.34, "-0.1 dB" for -0.06; empty unless all three exist.
    QStringList rowTexts() const;

protected:
    int contentHeight(int width) const override;
    void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const override;

private:
    std::optional<double> m_low, m_mid, m_high;
};

// Live submissions by status, or the message on adding one.
class SubmissionStatusCard final : public StatsCard {
    Q_OBJECT
public:
    explicit SubmissionStatusCard(QWidget* parent = nullptr);
    void setByStatus(std::vector<TopCount> byStatus);
    const std::vector<TopCount>& byStatus() const { return m_byStatus; }
    // "Submitted" for "submitted".
    static QString statusTitle(const QString& raw);

protected:
    int contentHeight(int width) const override;
    void paintContent(QPainter& painter, const QRectF& area, const ui::theme::Scheme& scheme) const override;

private:
    std::vector<TopCount> m_byStatus;
};

// One "needs action" filter and its count. A click on a row with tracks calls `apply` with
// the filter's raw value; a row without tracks is dimmed and ignores clicks (it stays enabled
// so that it keeps the pointing-hand cursor).
class ActionItemRow final : public QAbstractButton {
    Q_OBJECT
public:
    ActionItemRow(library::ActionFilter filter, std::function<void(const QString& raw)> apply,
                  QWidget* parent = nullptr);
    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    bool isDimmed() const { return m_count == 0; }
    library::ActionFilter filter() const { return m_filter; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    library::ActionFilter m_filter;
    std::function<void(const QString&)> m_apply;
    qint64 m_count = 0;
};

}  // namespace quelto::stats
