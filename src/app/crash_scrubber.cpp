/*
 * Replaces personal paths and identifiers in report text and drops entries with personal keys.
 * scrubText() does the text work; scrubValue() sends strings to it and walks nested lists and
 * objects by calling scrubArray() and scrubDictionary(), which call it back for their contents.
 * scrubEvent() and scrubBreadcrumb() know the layout of a report and choose which fields get the
 * text rules and which the dictionary rules. Fields they do not name pass through unchanged. Qt's
 * JSON containers hand out copies, so each changed part is written back into its parent.
 */
#include "app/crash_scrubber.h"

#include <array>

#include <QJsonArray>
#include <QRegularExpression>

namespace quelto::app {

namespace {

// Neither mark matches a step below, so marks survive a second pass. Breadcrumbs get one: when
// stored, and again when the report is sent.
const QString kPathMark = QStringLiteral("<PATH>");
const QString kIdMark = QStringLiteral("<ID>");

struct ScrubStep {
    QRegularExpression pattern;
    QString replacement;
};

// In order. /run/media/<user>/ comes before /media/<name>/ so that the user's name goes, not
// "run"'s neighbour.
std::array<ScrubStep, 7> makeSteps()
{
    using Re = QRegularExpression;
    // Each step works on the result of the one before. "/home/ann/Music/a.wav" becomes
    // "<PATH>Music/a.wav" and "/run/media/ann/USB/a.wav" becomes "<PATH>USB/a.wav". The "~/" step
    // takes all up to white space, so "open ~/Music/a.wav failed" becomes "open <PATH> failed".
    return {{
        {Re(QStringLiteral(R"(/Users/[^/\s]+/)")), kPathMark},
        {Re(QStringLiteral(R"(/Volumes/[^/\s]+/)")), kPathMark},
        {Re(QStringLiteral(R"(/home/[^/\s]+/)")), kPathMark},
        {Re(QStringLiteral(R"(/run/media/[^/\s]+/)")), kPathMark},
        {Re(QStringLiteral(R"(/media/[^/\s]+/)")), kPathMark},
        {Re(QStringLiteral(R"(~/[^\s]+)")), kPathMark},
        {Re(QStringLiteral("[A-F0-9]{8}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{12}"),
            Re::CaseInsensitiveOption),
         kIdMark},
    }};
}

QJsonArray scrubArray(const QJsonArray& array)
{
    QJsonArray out;
    for (const QJsonValue& v : array) {
        out.append(scrubValue(v));
    }
    return out;
}

// Applies f to every object element of object[key] (an array); other elements stay.
template <class F>
void forEachObjectIn(QJsonObject& object, const QString& key, F f)
{
    // A missing key also ends here, so no empty array is added to the object.
    if (!object.value(key).isArray()) {
        return;
    }
    QJsonArray items = object.value(key).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).isObject()) {
            QJsonObject item = items.at(i).toObject();
            f(item);
            // item is a copy, and f's changes would be lost without this; the same holds for items
            // and the insert after the loop.
            items.replace(i, item);
        }
    }
    object.insert(key, items);
}

void scrubTextField(QJsonObject& object, const QString& key)
{
    // A missing or non-string field is left as it is, and no field is created.
    if (object.value(key).isString()) {
        object.insert(key, scrubText(object.value(key).toString()));
    }
}

}  // namespace

const QStringList& redactedKeys()
{
    // Built once, on the first call, and shared by all threads from then on.
    static const QStringList keys{
        QStringLiteral("track_title"), QStringLiteral("artist"),     QStringLiteral("label_name"),
        QStringLiteral("file_path"),   QStringLiteral("curve_name"), QStringLiteral("library_path"),
    };
    return keys;
}

QString scrubText(const QString& text)
{
    // One set per thread: the hooks run on whatever thread captures.
    thread_local const auto steps = makeSteps();
    QString result = text;
    for (const ScrubStep& step : steps) {
        if (step.pattern.isValid()) {
            result.replace(step.pattern, step.replacement);
        }
    }
    return result;
}

QJsonValue scrubValue(const QJsonValue& value)
{
    switch (value.type()) {
        case QJsonValue::String:
            return scrubText(value.toString());
        case QJsonValue::Array:
            return scrubArray(value.toArray());
        case QJsonValue::Object:
            return scrubDictionary(value.toObject());
        // Numbers, booleans and null hold no text to scrub.
        default:
            return value;
    }
}

QJsonObject scrubDictionary(const QJsonObject& dictionary)
{
    QJsonObject out;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // The whole entry goes, nested values included, and scrubValue() brings inner objects back
        // here. {"stage": "scan", "items": [{"artist": "A", "n": 3}]} becomes {"stage": "scan",
        // "items": [{"n": 3}]}.
        if (!redactedKeys().contains(it.key())) {
            out.insert(it.key(), scrubValue(it.value()));
        }
    }
    return out;
}

QJsonObject scrubBreadcrumb(QJsonObject breadcrumb)
{
    scrubTextField(breadcrumb, QStringLiteral("message"));
    // Breadcrumb data can carry file names as well: it gets the dictionary rules.
    if (breadcrumb.value(QStringLiteral("data")).isObject()) {
        breadcrumb.insert(QStringLiteral("data"),
                          scrubDictionary(breadcrumb.value(QStringLiteral("data")).toObject()));
    }
    return breadcrumb;
}

// Works on its own copy of the event. Each part is checked for presence and type first, so a
// report with only some of them is fine.
QJsonObject scrubEvent(QJsonObject event)
{
    forEachObjectIn(event, QStringLiteral("breadcrumbs"),
                    [](QJsonObject& crumb) { crumb = scrubBreadcrumb(crumb); });
    // Only the "value" text is changed; the type and code of the error stay readable.
    forEachObjectIn(event, QStringLiteral("exception"),
                    [](QJsonObject& e) { scrubTextField(e, QStringLiteral("value")); });
    if (event.value(QStringLiteral("message")).isObject()) {
        const QString formatted = event.value(QStringLiteral("message"))
                                      .toObject()
                                      .value(QStringLiteral("formatted"))
                                      .toString();
        // The message is rebuilt with "formatted" alone, so other fields inside it do not go out.
        event.insert(QStringLiteral("message"),
                     QJsonObject{{QStringLiteral("formatted"), scrubText(formatted)}});
    }
    if (event.value(QStringLiteral("extra")).isObject()) {
        event.insert(QStringLiteral("extra"),
                     scrubDictionary(event.value(QStringLiteral("extra")).toObject()));
    }
    if (event.value(QStringLiteral("contexts")).isObject()) {
        QJsonObject contexts = event.value(QStringLiteral("contexts")).toObject();
        for (auto it = contexts.begin(); it != contexts.end(); ++it) {
            // A section that is not an object converts to an empty one, so its content is dropped.
            it.value() = scrubDictionary(it.value().toObject());
        }
        event.insert(QStringLiteral("contexts"), contexts);
    }
    if (event.value(QStringLiteral("debug_meta")).isObject()) {
        // The images sit one level deeper than the other lists, so "debug_meta" is taken out,
        // changed and put back.
        QJsonObject meta = event.value(QStringLiteral("debug_meta")).toObject();
        forEachObjectIn(meta, QStringLiteral("images"), [](QJsonObject& image) {
            scrubTextField(image, QStringLiteral("code_file"));
            scrubTextField(image, QStringLiteral("name"));
        });
        event.insert(QStringLiteral("debug_meta"), meta);
    }
    return event;
}

}  // namespace quelto::app
