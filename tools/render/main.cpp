// quelto-render: plays an audio file through the player's decoder, ring buffer and band-solo
// tap without an audio device, and writes what the device would have received to a WAV file.
//
//   quelto-render [--band LOW-HIGH]... [--mode mono|side|phone] [--phone LOW-HIGH] IN OUT.wav

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "playback/tap_render.h"
#include "platform/values.h"

namespace {

using quelto::playback::ChannelMode;
using quelto::playback::PlaybackBand;

// Splits the text at the dash and parses each side as a number. For "300-3400" the dash is at
// index 3, so the sides are "300" and "3400". A missing dash or a side that is not a number gives
// nullopt; the order and range of the two values are not checked here.
std::optional<PlaybackBand> parseBand(const QString& text)
{
    // The search starts at index 1 so that a leading minus counts as a sign: "-5-100" splits at
    // index 2 into -5 and 100.
    const qsizetype dash = text.indexOf(u'-', 1);
    if (dash < 0) {
        return std::nullopt;
    }
    const auto low = quelto::parseDouble(QStringView(text).left(dash));
    const auto high = quelto::parseDouble(QStringView(text).mid(dash + 1));
    if (!low || !high) {
        return std::nullopt;
    }
    return PlaybackBand{*low, *high};
}

// Returns the exit code for a bad command line, so main can report and leave in one statement. A
// failed render exits with 1 instead.
int usage(const QString& message)
{
    std::fprintf(stderr, "quelto-render: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelto-render"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders an audio file through the player's band-solo tap to a WAV file."));
    parser.addHelpOption();
    const QCommandLineOption band(QStringLiteral("band"),
                                  QStringLiteral("A band to solo, in Hz (repeatable)."),
                                  QStringLiteral("LOW-HIGH"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("mono, side or phone."),
                                  QStringLiteral("MODE"));
    const QCommandLineOption phone(QStringLiteral("phone"),
                                   QStringLiteral("The phone range in Hz (300-4000)."),
                                   QStringLiteral("LOW-HIGH"));
    parser.addOptions({band, mode, phone});
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("Audio file to play."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("WAV file to write."));
    // Prints a message and ends the process on an unknown option, and also ends it after --help,
    // so the code below sees only options declared above.
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        return usage(QStringLiteral("expected an input and an output file"));
    }
    quelto::playback::TapSettings settings;
    // Bands are added in the order given, and the first bad one stops the run before any rendering
    // starts.
    for (const QString& text : parser.values(band)) {
        const auto parsed = parseBand(text);
        if (!parsed) {
            return usage(QStringLiteral("not a band: ") + text);
        }
        settings.bands.append(*parsed);
    }
    // Without --mode the default from TapSettings stays. Names must match exactly, including case.
    if (parser.isSet(mode)) {
        const QString name = parser.value(mode);
        if (name == u"mono") {
            settings.mode = ChannelMode::Mono;
        } else if (name == u"side") {
            settings.mode = ChannelMode::Side;
        } else if (name == u"phone") {
            settings.mode = ChannelMode::Phone;
        } else {
            return usage(QStringLiteral("not a mode: ") + name);
        }
    }
    // Sets the range only: --phone does not switch the mode, which still takes --mode phone.
    if (parser.isSet(phone)) {
        const auto parsed = parseBand(parser.value(phone));
        if (!parsed) {
            return usage(QStringLiteral("not a band: ") + parser.value(phone));
        }
        // sanitizeBands works on a list, so the one range is wrapped and then taken out again.
        settings.phone = quelto::playback::sanitizeBands({*parsed}).first();
    }
    const auto rendered = quelto::playback::renderThroughTap(files[0], files[1], settings);
    if (!rendered) {
        std::fprintf(stderr, "quelto-render: %s\n", qPrintable(rendered.error().message));
        return 1;
    }
    return 0;
}
