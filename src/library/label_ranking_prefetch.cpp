/*
 * Turns a settled selection into one published ranking. A selection change discards the previous
 * result and stores the track id and labels; when the single-shot timer fires, they go to a
 * coroutine that awaits the ranker. Its scores are stored and announced only if the selection has
 * not changed since.
 */
#include "library/label_ranking_prefetch.h"

#include "library/library_view_model.h"

namespace quelto::library {

LabelRankingPrefetch::LabelRankingPrefetch(Ranker ranker, LabelSource labels, QObject* parent)
    : QObject(parent), m_ranker(std::move(ranker)), m_labels(std::move(labels))
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestDelay);
    connect(&m_rest, &QTimer::timeout, this, &LabelRankingPrefetch::startRanking);
}

LabelRankingPrefetch::LabelRankingPrefetch(LibraryViewModel& library, LabelSource labels,
                                           QObject* parent)
    : LabelRankingPrefetch(
          [&library](QString trackId, std::vector<labels::Label> snapshot, CancelToken cancel) {
              return library.rankLabelsByFit(std::move(trackId), std::move(snapshot),
                                             std::move(cancel));
          },
          std::move(labels), parent)
{
}

LabelRankingPrefetch::~LabelRankingPrefetch() { m_cancel.cancel(); }

void LabelRankingPrefetch::selectionChanged(const QSet<QString>& selection)
{
    m_rest.stop();
    m_cancel.cancel();
    // A cancelled token would also stop the next ranking, so each selection gets a fresh one.
    m_cancel = CancelToken();
    ++m_generation;
    m_rankings.clear();
    m_trackId.reset();
    m_snapshot.clear();
    if (selection.size() != 1) {
        return;
    }
    m_trackId = *selection.begin();
    m_snapshot = m_labels ? m_labels() : std::vector<labels::Label>{};
    m_rest.start();
}

void LabelRankingPrefetch::startRanking()
{
    if (!m_trackId || !m_ranker) {
        return;
    }
    // Moving the labels out is fine because selectionChanged refills them before each timer start.
    // The coroutine starts at once and runs on after the returned task is dropped.
    auto running = rank(m_generation, *m_trackId, std::move(m_snapshot), m_cancel);
    Q_UNUSED(running);
}

QCoro::Task<> LabelRankingPrefetch::rank(quint64 generation, QString trackId,
                                         std::vector<labels::Label> labels, CancelToken cancel)
{
    // The ranker outlives nothing here: the object may go while it scores, which the cancel
    // token (cancelled by the destructor) and the generation check below cover.
    auto ranking = m_ranker(trackId, std::move(labels), cancel);
    const std::optional<std::vector<labels::FitScore>> scores = co_await ranking;
    // The token comes first: it is the coroutine's own copy, so after the destructor cancels it,
    // the members behind it are not read. A ranking begun at generation 4 is dropped once a change
    // makes it 5.
    if (cancel.isCancelled() || generation != m_generation || m_trackId != trackId || !scores) {
        co_return;
    }
    m_rankings = *scores;
    Q_EMIT rankingsReady();
}

}  // namespace quelto::library
