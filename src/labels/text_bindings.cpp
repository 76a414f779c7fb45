/*
 * Converts between optional values and plain text, with empty text standing for an absent value.
 */
#include "labels/text_bindings.h"

#include "values/link_address.h"

#include "platform/values.h"

namespace quelto::labels {

QString textOf(const std::optional<QString>& value) { return value.value_or(QString()); }

// Only empty text becomes none; spaces are kept. A present but empty string therefore comes back
// from textOf and this function as none.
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
    // A label's web address follows the rule of every link the user types.
    return normalizedLinkText(text);
}

}  // namespace quelto::labels
