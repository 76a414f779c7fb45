// Label queries of the library model: artists and track counts of a label, and the ranking of
// labels by fit for one track.
#include "library/label_queries.h"
#include "library/library_view_model.h"

#include "labels/scoring_strictness.h"
#include "platform/preferences.h"

namespace quelto::library {

// Answers label questions through m_labelQueries: the plain lookups return its result directly,
// while ranking labels for a track is a coroutine. The ranking overload that takes a vector moves
// it into a shared pointer and forwards to the other one, which picks the strictness, starts the
// work and awaits its future.
QStringList LibraryViewModel::artistsForLabel(const QString& name) const
{
    return m_labelQueries->artistsForLabel(name);
}

qint64 LibraryViewModel::trackCountForLabel(const QString& name) const
{
    return m_labelQueries->trackCountForLabel(name);
}

std::vector<labels::FitTrack> LibraryViewModel::analysedTracksOfLabels(const QStringList& names) const
{
    return m_labelQueries->analysedTracksOfLabels(names);
}

QCoro::Task<std::optional<std::vector<labels::FitScore>>> LibraryViewModel::rankLabelsByFit(
    QString trackId, std::vector<labels::Label> labels, CancelToken cancel)
{
    return rankLabelsByFit(std::move(trackId), std::make_shared<const std::vector<labels::Label>>(std::move(labels)),
                           std::move(cancel));
}

QCoro::Task<std::optional<std::vector<labels::FitScore>>> LibraryViewModel::rankLabelsByFit(
    QString trackId, std::shared_ptr<const std::vector<labels::Label>> labels, CancelToken cancel)
{
    OperationScope scope(*this);
    // Fixed before the work starts, so a preference changed during the ranking does not reach this
    // run.
    const labels::ScoringStrictness strictness =
        m_environment.preferences ? labels::currentStrictness(*m_environment.preferences)
                                  : labels::ScoringStrictness::Balanced;
    std::optional<QFuture<std::optional<std::vector<labels::FitScore>>>> work =
        m_labelQueries->rank(trackId, std::move(labels), strictness, cancel);
    // No future means no ranking was started; the caller gets the same nullopt as after a
    // cancellation.
    if (!work) {
        co_return std::nullopt;
    }
    auto ranked = awaitOn(this, std::move(*work));
    std::optional<std::vector<labels::FitScore>> scores = co_await ranked;
    // The token can be cancelled while this coroutine is suspended, so scores that arrive anyway
    // are dropped.
    if (cancel.isCancelled()) {
        co_return std::nullopt;
    }
    co_return scores;
}

}  // namespace quelto::library
