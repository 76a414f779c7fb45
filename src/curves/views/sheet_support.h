#pragma once

#include <QColor>
#include <QFuture>
#include <QFrame>
#include <QFutureWatcher>
#include <QLabel>
#include <QObject>
#include <QPalette>
#include <type_traits>
#include <utility>

#include "ui/divider.h"
#include "ui/symbols.h"

namespace quelto::curves {

// Hands the future's result to `then` on `context`'s thread; nothing runs once `context` is
// gone (the watcher dies with it), so a sheet closed mid-load drops its late results. A future
// that ends without a result (cancelled) calls nothing.
template <class T, class Then>
void deliverTo(QObject* context, QFuture<T> future, Then then)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        QFuture<T> done = watcher->future();
        if constexpr (std::is_void_v<T>) {
            then();
        } else if (done.resultCount() > 0) {
            then(done.takeResult());
        }
    });
    watcher->setFuture(std::move(future));
}

// A one-pixel horizontal rule.
inline QWidget* sheetDivider(QWidget* parent)
{
    return new ui::Divider(parent);
}

inline void tintLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A label showing one symbol of the icon font ("info.circle") at a pixel size.
inline QLabel* symbolLabel(const QString& name, double pixelSize, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(ui::symbols::glyph(name), parent);
    label->setFont(ui::symbols::font(pixelSize));
    label->setObjectName(name);
    tintLabel(label, color);
    return label;
}

}  // namespace quelto::curves
