#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "curves/comparison.h"
#include "labels/reference_curve_store.h"
#include "platform/result.h"
#include "storage/track_record.h"

class QObject;

// What the frequency sheets need of the application, as functions: the app builds them from
// its context, tests from fakes. Every future may finish on another thread.
namespace quelto::curves {

struct CurveSheetLinks {
    // The setting "frequencyReferenceCurve", read once per opening; empty: "electronic".
    std::function<QString()> defaultCurveKey;
    // Every custom curve, oldest first; a failed read gives an empty list.
    std::function<QFuture<QList<labels::CustomReferenceCurve>>()> fetchCurves;
    // Calls `onChange` for each "app.quelto.customCurveChanged" while `context` lives.
    std::function<void(QObject* context, std::function<void()> onChange)> observeCurveChanged;

    // Track comparison: the complete tracks of the ids, in that order, missing ids skipped.
    std::function<QFuture<std::vector<storage::Track>>(const QStringList& trackIds)> fetchTracks;
    // Label comparison: one entry per name with an analysed track with a spectrum.
    std::function<QFuture<std::vector<ComparisonEntry>>(const QStringList& labelNames)> loadLabelEntries;

    // Create: the number of stored curves.
    std::function<QFuture<Result<qint64>>()> countCurves;
    std::function<QFuture<Result<std::optional<labels::CurveComputation>>>(const QStringList& trackIds)>
        computeCurve;
    std::function<QFuture<Result<void>>(const QString& name, const labels::CurveComputation& curve)> createCurve;
    // Posts "app.quelto.customCurveChanged".
    std::function<void()> postCurveChanged;
    // Outlives every sheet: a save started in the create sheet finishes and announces itself
    // on it even when the sheet has been closed.
    QObject* workContext = nullptr;
};

}  // namespace quelto::curves
