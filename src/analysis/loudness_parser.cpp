/*
 * Walks ffmpeg's error output once, line by line, with the current Section deciding what is read.
 * Header lines move that state, and other lines are searched just for the labels that belong to
 * the section, so equal labels elsewhere in the output are passed over. parseLabeledValue cuts the
 * number out of a line and keepIfFound stores it. After the last line the crest factor is derived
 * and absent figures are named; a partly filled outcome also gets the text from redactedTail,
 * which can be called on its own as well. Nothing is kept between calls.
 */
#include "analysis/loudness_parser.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <array>
#include <cmath>
#include <vector>

#include "platform/values.h"

namespace quelto::analysis::loudness {
namespace {

// A lone carriage return counts too, so progress text that ffmpeg rewrites in place splits into
// separate lines.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            return true;
        default:
            return false;
    }
}

// Every line break character ends a line on its own, so "\r\n" also yields an empty line; the
// parser ignores empty lines anyway. Lines come back trimmed of the remaining white space.
std::vector<QStringView> trimmedLines(QStringView text)
{
    // The views point into the caller's text, which must outlive them; no characters are copied.
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            lines.push_back(text.sliced(start, i - start).trimmed());
            start = i + 1;
        }
    }
    // What follows the last break is a line too, so text without a final break loses nothing.
    // Empty text gives one empty line.
    lines.push_back(text.sliced(start).trimmed());
    return lines;
}

// No figure is read in None or Summary: None reacts only to the lines that open the summary or the
// overall statistics, and Summary waits for a block header.
enum class Section { None, Summary, Integrated, Range, TruePeak, Overall };

// The block headers of the loudness summary, each recognised only in the sections listed.
std::optional<Section> summaryHeader(Section current, QStringView line)
{
    const bool inSummary = current == Section::Summary;
    if (inSummary && line.endsWith(u"Integrated loudness:")) {
        return Section::Integrated;
    }
    // Also accepted straight from Summary, so a missing integrated block does not cost the range.
    if ((inSummary || current == Section::Integrated) && line.endsWith(u"Loudness range:")) {
        return Section::Range;
    }
    if ((inSummary || current == Section::Range) && line.endsWith(u"True peak:")) {
        return Section::TruePeak;
    }
    return std::nullopt;
}

// The last readable line of a section wins; a line without a value leaves the earlier one in
// place.
void keepIfFound(std::optional<double>& figure, std::optional<double> value)
{
    if (value) {
        figure = value;
    }
}

}  // namespace

// With label "I:" and unit "LUFS", the line "[Parsed_ebur128_0 @ 0x1] I: -14.2 LUFS" is cut to "I:
// -14.2 LUFS", then "-14.2 LUFS", then "-14.2". The label must match in case and in full, so
// "LRA:" does not match a line that says "LRA low:".
std::optional<double> parseLabeledValue(QStringView label, QStringView line, QStringView unit)
{
    if (const qsizetype bracket = line.indexOf(u']'); bracket >= 0) {
        line = line.sliced(bracket + 1).trimmed();
    }
    const qsizetype at = line.indexOf(label);
    if (at < 0) {
        return std::nullopt;
    }
    QStringView rest = line.sliced(at + label.size()).trimmed();
    if (!unit.isEmpty()) {
        // A unit that does not occur is no failure: the first piece after the label is then tried
        // as it stands.
        if (const qsizetype u = rest.indexOf(unit); u >= 0) {
            rest = rest.first(u).trimmed();
        }
    }
    // The first piece between spaces, as a whole number text.
    qsizetype begin = 0;
    while (begin < rest.size() && rest[begin] == u' ') {
        ++begin;
    }
    if (begin == rest.size()) {
        return std::nullopt;
    }
    qsizetype end = rest.indexOf(u' ', begin);
    if (end < 0) {
        end = rest.size();
    }
    const QStringView piece = rest.sliced(begin, end - begin);
    // parseDouble would also accept white space around the piece; a piece holds none but
    // tabs, which the standard conversion does not accept either.
    if (piece.contains(u'\t')) {
        return std::nullopt;
    }
    return quelto::parseDouble(piece);
}

Result<AnalysisOutcome, AnalysisError> parseLoudnessOutput(const QString& stderrText)
{
    AnalysisResult figures;
    std::optional<double> peakLevel;
    Section section = Section::None;

    for (const QStringView line : trimmedLines(stderrText)) {
        // Tested on the whole line, because the filter name stands in the bracketed prefix that
        // parseLabeledValue drops. It applies in any section, so a later summary is read as well
        // and its figures replace earlier ones.
        if (line.contains(u"ebur128") && line.endsWith(u"Summary:")) {
            section = Section::Summary;
            continue;
        }
        if (const auto header = summaryHeader(section, line)) {
            section = *header;
            continue;
        }
        if (line.contains(u"astats") && line.endsWith(u"Overall")) {
            section = Section::Overall;
            continue;
        }
        switch (section) {
            case Section::Integrated:
                keepIfFound(figures.lufsIntegrated, parseLabeledValue(u"I:", line, u"LUFS"));
                break;
            case Section::Range:
                keepIfFound(figures.lufsRange, parseLabeledValue(u"LRA:", line, u"LU"));
                break;
            case Section::TruePeak:
                keepIfFound(figures.truePeak, parseLabeledValue(u"Peak:", line, u"dBFS"));
                break;
            case Section::Overall:
                // A channel block ends the overall one. Without this, its RMS and peak lines,
                // which carry the same labels, would overwrite the overall figures.
                if (line.contains(u"Channel:")) {
                    section = Section::None;
                    break;
                }
                keepIfFound(figures.rmsLevel, parseLabeledValue(u"RMS level dB:", line));
                keepIfFound(peakLevel, parseLabeledValue(u"Peak level dB:", line));
                break;
            case Section::None:
            case Section::Summary:
                break;
        }
    }

    // Turns the decibel distance between peak and RMS into an amplitude ratio: -1 dB and -21 dB
    // are 20 dB apart, which gives 10. The peak is the one from the statistics block, not the true
    // peak, and both values must have been read.
    if (peakLevel && figures.rmsLevel) {
        figures.crestFactor = std::pow(10.0, (*peakLevel - *figures.rmsLevel) / 20.0);
    }

    AnalysisOutcome outcome;
    const std::array<std::pair<const std::optional<double>*, const char16_t*>, 5> named{{
        {&figures.lufsIntegrated, u"Integrated loudness"},
        {&figures.lufsRange, u"Loudness range"},
        {&figures.truePeak, u"True peak"},
        {&figures.rmsLevel, u"RMS level"},
        {&figures.crestFactor, u"Crest factor"},
    }};
    for (const auto& [figure, name] : named) {
        if (!figure->has_value()) {
            outcome.missingFields.append(QString::fromUtf16(name));
        }
    }
    // The peak level is not in the table, so output that yields nothing else still counts as a
    // failure.
    if (outcome.missingFields.size() == qsizetype(named.size())) {
        return fail(AnalysisError::parseFailure(QStringLiteral("all")));
    }
    outcome.result = figures;
    if (!outcome.missingFields.isEmpty()) {
        outcome.redactedStderrTail = redactedTail(stderrText);
    }
    return outcome;
}

// Cuts first and replaces afterwards, so the length limit applies to the text before replacement.
QString redactedTail(const QString& stderrText)
{
    QString tail = stderrText;
    // A user-perceived character spans at least one UTF-16 unit, so a short text is whole.
    if (tail.size() > kTailCharacters) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stderrText);
        finder.toEnd();
        qsizetype start = stderrText.size();
        // Steps back one whole character at a time, so surrogate pairs and combining sequences are
        // not split. For 5000 characters of one unit each, 4096 steps end at 904, and the tail
        // starts there.
        for (qsizetype n = 0; n < kTailCharacters && start > 0; ++n) {
            start = finder.toPreviousBoundary();
        }
        tail = stderrText.mid(std::max<qsizetype>(start, 0));
    }

    struct Replacement {
        const char16_t* pattern;
        bool caseInsensitive;
        const char16_t* with;
    };
    // Home and volume folders keep the rest of their path; Linux homes and removable-media
    // mounts are hidden the same way as the original home and volume folders.
    static constexpr Replacement kReplacements[] = {
        {u"/Users/[^/\\s]+/", false, u"<PATH>"},
        {u"/Volumes/[^/\\s]+/", false, u"<PATH>"},
        {u"/home/[^/\\s]+/", false, u"<PATH>"},
        {u"/run/media/[^/\\s]+/", false, u"<PATH>"},
        {u"/media/[^/\\s]+/", false, u"<PATH>"},
        {u"~/[^\\s]+", false, u"<PATH>"},
        {u"[A-F0-9]{8}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{12}", true, u"<ID>"},
        {u"\\[Parsed_\\w+ @ 0x[0-9a-fA-F]+\\]", false, u"[Parsed]"},
    };
    // Each pattern works on the result of the one before, so the order matters: "/run/media/x/"
    // has to be replaced before "/media/x/", which would otherwise match inside it and leave
    // "/run" behind.
    for (const Replacement& r : kReplacements) {
        const QRegularExpression re(QString::fromUtf16(r.pattern),
                                    r.caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                      : QRegularExpression::NoPatternOption);
        if (re.isValid()) {
            tail.replace(re, QString::fromUtf16(r.with));
        }
    }
    return tail;
}

}  // namespace quelto::analysis::loudness
