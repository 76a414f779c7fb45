#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include "ui/views/painted_button.h"

namespace quelto::ui {

// The four themed command buttons. Each draws its own label (optional leading symbol, then
// the title, which wraps when space is short) on a rounded fill with a 1-pixel outline drawn
// inside its edge, and emits triggered() when clicked while its enabled state allows.
//
// Enabled state: the caller's flag (setActionEnabled) and, for the primary and neutral
// buttons, whether the enclosing widgets are enabled. The primary, secondary and neutral
// buttons stay enabled for Qt while their flag is off: they take the click and ignore it. The
// destructive button is disabled for Qt while its flag is off, so clicks never reach it.
// Connect to triggered(), not to clicked().
class ActionButton : public PaintedButton {
    Q_OBJECT
public:
    enum class Kind { Primary, Secondary, Neutral, Destructive };
    enum class Size { Compact, Default };  // primary buttons only

    // What the button draws in its current state.
    struct Look {
        QFont font;
        int paddingVertical = 0;
        int paddingHorizontal = 0;
        qreal cornerRadius = 0;
        QColor foreground;             // title and symbol
        QColor fill;
        std::optional<QColor> outline;  // none: no outline
        qreal opacity = 1;
    };

    Kind kind() const { return m_kind; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    std::optional<QString> systemImage() const { return m_systemImage; }
    void setSystemImage(const std::optional<QString>& name);
    Size buttonSize() const { return m_size; }
    void setButtonSize(Size size);

    bool isActionEnabled() const { return m_actionEnabled; }
    void setActionEnabled(bool enabled);
    // The state that decides the look and whether a click runs the action.
    bool enabledState() const;
    // Whether assistive technology hears that the button responds to the user.
    bool respondsToInteraction() const;

    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void triggered();

protected:
    ActionButton(Kind kind, const QString& title, const std::optional<QString>& systemImage,
                 Size size, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool hasSymbol() const { return m_systemImage.has_value() && !m_systemImage->isEmpty(); }
    int symbolExtent(const QFont& font) const;
    // Width taken by the symbol and its gap, 0 without a symbol.
    int symbolRun(const QFont& font) const;
    int textHeight(const QFont& font, int textWidth) const;

    Kind m_kind;
    Size m_size;
    std::optional<QString> m_systemImage;
    bool m_actionEnabled = true;
    static constexpr qsizetype kTextHeightsKept = 64;
    mutable QHash<int, int> m_textHeights;  // by text width
    mutable QString m_textHeightsTitle;
    mutable QFont m_textHeightsFont;
};

class PrimaryActionButton final : public ActionButton {
    Q_OBJECT
public:
    explicit PrimaryActionButton(const QString& title,
                                 const std::optional<QString>& systemImage = std::nullopt,
                                 Size size = Size::Default, QWidget* parent = nullptr)
        : ActionButton(Kind::Primary, title, systemImage, size, parent)
    {
    }
};

class SecondaryActionButton final : public ActionButton {
    Q_OBJECT
public:
    explicit SecondaryActionButton(const QString& title,
                                   const std::optional<QString>& systemImage = std::nullopt,
                                   QWidget* parent = nullptr)
        : ActionButton(Kind::Secondary, title, systemImage, Size::Default, parent)
    {
    }
};

class NeutralActionButton final : public ActionButton {
    Q_OBJECT
public:
    explicit NeutralActionButton(const QString& title, QWidget* parent = nullptr)
        : ActionButton(Kind::Neutral, title, std::nullopt, Size::Default, parent)
    {
    }
};

// A full-width, error-tinted row with its title at the leading edge.
class DestructiveActionButton final : public ActionButton {
    Q_OBJECT
public:
    explicit DestructiveActionButton(const QString& title, QWidget* parent = nullptr)
        : ActionButton(Kind::Destructive, title, std::nullopt, Size::Default, parent)
    {
    }
};

}  // namespace quelto::ui
