#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace quelto::ui::test {

// A run of text as a widget painted it.
struct DrawnText {
    QString text;
    QFont font;
};

// A paint device that keeps each run of text painted on it with the font it was painted in.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<DrawnText>& texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            default: return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            texts.push_back({item.text(), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }

        std::vector<DrawnText> texts;
    };

    QSize m_size;
    mutable Engine m_engine;
};

// Every run of text the widget paints, its shown children included.
inline std::vector<DrawnText> paintedTexts(QWidget* widget)
{
    TextRecorder recorder(widget->size());
    widget->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    return recorder.texts();
}

// The runs of text the widget paints, in the order painted, one after another: a text shown as
// written appears in it whole, where a label that reads it as markup paints its words without
// the tags (and a "&lt;" as "<").
inline QString paintedText(QWidget* widget)
{
    QString all;
    for (const DrawnText& drawn : paintedTexts(widget)) {
        all += drawn.text;
    }
    return all;
}

// Whether `widget` paints `text` as written. A line that wraps paints no white space where it
// breaks, and a break opportunity is no character: the comparison leaves both out.
inline bool paintsAsWritten(QWidget* widget, const QString& text)
{
    const auto bare = [](const QString& from) {
        QString out;
        for (const QChar c : from) {
            if (!c.isSpace() && c != QChar(0x200B)) {
                out += c;
            }
        }
        return out;
    };
    return bare(paintedText(widget)).contains(bare(text));
}

}  // namespace quelto::ui::test
