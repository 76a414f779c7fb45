#pragma once

#include <QWidget>

namespace quelto::ui {

// The small accent dot before a section title; decorative, so not announced.
class SectionHeaderDot final : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeaderDot(int diameter = 8, QWidget* parent = nullptr);
    int diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
};

}  // namespace quelto::ui
