#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// What is removed from a crash report before it leaves the computer: user and volume names in
// paths, paths under the home shorthand, UUID-shaped identifiers, and entries under a fixed set
// of personal keys. Pure functions, safe on any thread.
//
// A report is a JSON object; the parts scrubbed are
//   "breadcrumbs": [{"message": text, "data": {...}, ...}],
//   "exception":   [{"type": text, "value": text, ...}],
//   "message":     {"formatted": text},
//   "extra":       {...},
//   "contexts":    {"<section>": {...}},
//   "debug_meta":  {"images": [{"code_file": text, "name": text}]}.
namespace quelto::app {

// Keys whose entries are dropped from every scrubbed dictionary, at any depth (exact case).
const QStringList& redactedKeys();

// Home, media and volume paths lose their first two components to "<PATH>" (the rest of the
// path stays), "~/..." up to the next white space becomes "<PATH>", and UUIDs of either case
// become "<ID>".
QString scrubText(const QString& text);
// Texts are scrubbed, lists element by element, objects as dictionaries; other values stay.
QJsonValue scrubValue(const QJsonValue& value);
QJsonObject scrubDictionary(const QJsonObject& dictionary);

// The hook run on every report before it is sent; never drops a report.
QJsonObject scrubEvent(QJsonObject event);
// The hook run on every breadcrumb before it is stored.
QJsonObject scrubBreadcrumb(QJsonObject breadcrumb);

}  // namespace quelto::app
