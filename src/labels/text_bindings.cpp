#include "labels/text_bindings.h"

#include "platform/values.h"

namespace quelto::labels {

QString textOf(const std::optional<QString>& value) { return value.value_or(QString()); }

std::optional<QString> optionalTextFrom(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString textOf(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

std::optional<qint64> optionalIntFrom(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return parseDecimalInteger(text);
}

std::optional<QString> normalizedWebURL(const std::optional<QString>& text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QString lower = trimmed.toLower();
    if (lower.startsWith(u"http://") || lower.startsWith(u"https://")) {
        return trimmed;
    }
    return QStringLiteral("https://") + trimmed;
}

}  // namespace quelto::labels
