// Time and peak memory of the parsers that read outside text, on hostile inputs at 1x, 4x and 16x
// their base size, with the ratio to the 1x figure. Each size runs in a child process so its peak
// resident size is its own. A linear parser shows time ratios near 4 and 16; capped ones stay flat.
// The last column says, at 4x and 16x, whether time and memory grew at most linearly (with room for
// noise: twice the size's factor, and small figures count as flat).

#include "downloads/hlsplaylist.h"
#include "filtering/adfilterservice.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "platform/html.h"
#include "video/subtitlecues.h"
#include "video/youtubesubtitleservice.h"
#include "videosite/manifests.h"
#include "videosite/parsing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Case {
    const char *name;
    int baseUnits; // copies of the hostile unit at 1x
    std::function<QString(int units)> build;
    std::function<void(const QString &input)> parse;
};

// The lazy pattern the timed-text scanner replaced, for the "before" row.
void timedTextByPattern(const QString &xml)
{
    static const QRegularExpression element(
        QStringLiteral("<text\\s+start=\"([\\d.]+)\"(?:\\s+dur=\"([\\d.]+)\")?[^>]*>([\\s\\S]*?)</text>"),
        QRegularExpression::CaseInsensitiveOption);
    int found = 0;
    for (QRegularExpressionMatchIterator it = element.globalMatch(xml); it.hasNext(); it.next())
        ++found;
    (void)found;
}

// The request hook's matcher with one list expression that a backtracking matcher takes
// exponential time on for an address that almost matches it.
const corvane::filtering::DnrMatcher &matcherWith(const QString &line)
{
    using namespace corvane::filtering;
    static QHash<QString, std::shared_ptr<DnrMatcher>> made;
    std::shared_ptr<DnrMatcher> &matcher = made[line];
    if (!matcher) {
        DnrCompiler::invalidate();
        const QList<DnrRule> network = AdFilterService::parseLines({line}, 0).network;
        matcher = std::make_shared<DnrMatcher>(DnrCompiler::compile({}, network));
    }
    return *matcher;
}

void matchAddress(const QString &line, const QString &address)
{
    (void)matcherWith(line).match(QUrl(address), QStringLiteral("image"), QStringLiteral("GET"), QStringLiteral("page.test"));
}

// The same expression run as the matcher ran it before its matches had a step budget: the engine's
// own limit of ten million steps, for the "before" rows.
void matchUnbounded(const QString &line, const QString &address)
{
    static QHash<QString, QRegularExpression> made;
    auto it = made.find(line);
    if (it == made.end()) {
        it = made.insert(line, QRegularExpression(line.mid(1, line.size() - 2), QRegularExpression::CaseInsensitiveOption));
        it->optimize();
    }
    (void)it->match(QString::fromUtf8(QUrl(address).toEncoded())).hasMatch();
}

// The manifest's streams are read when asked for, so the row asks; a manifest refused on the way
// counts as read.
void dashStreams(const QString &xml)
{
    try {
        (void)corvane::videosite::DashManifest::parse(xml).streams();
    } catch (...) {
    }
}

void hlsPlaylist(const QString &text)
{
    (void)corvane::downloads::HlsPlaylist::parse(text.toUtf8(), QUrl(QStringLiteral("https://x.test/live/index.m3u8")));
}

const QString kDashHead = QStringLiteral("<MPD><BaseURL>https://x.test/</BaseURL><Period>");
const QString kDashRepresentation = QStringLiteral("<Representation id=\"1\" mimeType=\"video/mp4\"/>");

const QString kGroupOfRepeats = QStringLiteral("/\\/(.*,){12}z/");
const QString kNestedRepeat = QStringLiteral("/(a+)+bz/");

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString repeated(const QString &unit, int units)
{
    QString out;
    out.reserve(unit.size() * units);
    for (int i = 0; i < units; ++i)
        out += unit;
    return out;
}

// In a child: build the input, parse it once, write "milliseconds peak-growth-KiB bytes" to fd.
void measure(const Case &item, int units, int fd)
{
    const QString input = item.build(units);
    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    item.parse(input);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%.3f %ld %lld\n", ms, peakKb() - before,
                                     static_cast<long long>(input.toUtf8().size()));
    if (write(fd, line, std::size_t(length)) < 0)
        _exit(2);
}

bool runSize(const Case &item, int units, double &ms, long &kb, long long &bytes)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        measure(item, units, pipeFds[1]);
        _exit(0);
    }
    close(pipeFds[1]);
    char buffer[128] = {};
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got > 0 && std::sscanf(buffer, "%lf %ld %lld", &ms, &kb, &bytes) == 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<Case> cases{
        {"html: unclosed <div>", 100'000, [](int units) { return repeated(QStringLiteral("<div>"), units); },
         [](const QString &input) { (void)corvane::platform::HtmlDocument::parse(input); }},
        {"html: <span> x5000 then <em>x</em>", 20'000,
         [](int units) { return repeated(QStringLiteral("<span>"), 5000) + repeated(QStringLiteral("<em>x</em>"), units); },
         [](const QString &input) { (void)corvane::platform::HtmlDocument::parse(input); }},
        {"html: closed <div><p>x</p></div>", 50'000,
         [](int units) { return repeated(QStringLiteral("<div><p>x</p></div>"), units); },
         [](const QString &input) { (void)corvane::platform::HtmlDocument::parse(input); }},
        {"timed text: unclosed <text start=\"1\">", 16'384,
         [](int units) { return repeated(QStringLiteral("<text start=\"1\">"), units); },
         [](const QString &input) { (void)corvane::video::YouTubeSubtitleService::parseTimedTextXml(input); }},
        {"timed text: the same, old pattern", 1'024,
         [](int units) { return repeated(QStringLiteral("<text start=\"1\">"), units); }, timedTextByPattern},
        {"timed text: good cues", 16'384,
         [](int units) { return repeated(QStringLiteral("<text start=\"1.5\" dur=\"2\">a &amp; b</text>"), units); },
         [](const QString &input) { (void)corvane::video::YouTubeSubtitleService::parseTimedTextXml(input); }},
        // Page JSON: the brace scanner over an object that never closes, and the decoder over one
        // that nests as deep as its text allows.
        {"json: page object that never closes", 200'000,
         [](int units) { return QStringLiteral("var ytInitialData = ") + repeated(QStringLiteral("{\"a\":"), units); },
         [](const QString &input) { (void)corvane::videosite::StringUtility::extractJson(input, QStringLiteral("var ytInitialData = ")); }},
        {"json: page object nesting [[[...]]]", 50'000,
         [](int units) {
             return QStringLiteral("var ytInitialData = {\"a\":") + repeated(QStringLiteral("["), units)
                 + repeated(QStringLiteral("]"), units) + QStringLiteral("};");
         },
         [](const QString &input) { (void)corvane::videosite::StringUtility::extractJson(input, QStringLiteral("var ytInitialData = ")); }},
        // Subtitle files: the tag and override-block removers over a run that never closes, and a
        // block of lines with no timing that the timing search walks.
        {"srt: cue text of unclosed <", 250'000,
         [](int units) { return QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n") + repeated(QStringLiteral("<"), units) + u'\n'; },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseSrt(input); }},
        {"srt: one block of lines without a timing", 50'000,
         [](int units) { return repeated(QStringLiteral("00:00:01,000 -> x\n"), units); },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseSrt(input); }},
        {"webvtt: cue text of unclosed tags", 100'000,
         [](int units) { return QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n") + repeated(QStringLiteral("<b"), units) + u'\n'; },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseWebVtt(input); }},
        {"ass: dialogue of unclosed {", 250'000,
         [](int units) {
             return QStringLiteral("[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,,,,,,,") + repeated(QStringLiteral("{"), units) + u'\n';
         },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseAss(input); }},
        // Playlists and manifests: many segments up to the segment cap (16x is past it), one attribute
        // list that never ends its quote, and representations under nested adaptation sets.
        {"m3u8: #EXTINF segments", 7'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n") + repeated(QStringLiteral("#EXTINF:1,\ns.ts\n"), units); },
         hlsPlaylist},
        {"m3u8: variant attributes, unclosed quote", 100'000,
         [](int units) {
             return QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"") + repeated(QStringLiteral("a,"), units)
                 + QStringLiteral("\nv.m3u8\n");
         },
         hlsPlaylist},
        {"mpd: nested <AdaptationSet>", 2'000,
         [](int units) {
             return kDashHead + repeated(QStringLiteral("<AdaptationSet>"), units) + kDashRepresentation
                 + repeated(QStringLiteral("</AdaptationSet>"), units) + QStringLiteral("</Period></MPD>");
         },
         dashStreams},
        {"mpd: sibling <Representation>s", 2'000,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet>") + repeated(kDashRepresentation, units)
                 + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams},
        // A thousand segments the set hands down to each representation: the product grows with
        // the representations until the manifest's segment cap refuses it (16x is past it).
        {"mpd: set's 1000 segments x representations", 70,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet><SegmentList><SegmentTimeline><S r=\"999\"/></SegmentTimeline>")
                 + repeated(QStringLiteral("<SegmentURL media=\"s\"/>"), 1000) + QStringLiteral("</SegmentList>")
                 + repeated(kDashRepresentation, units) + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams},
        // The matcher is made while the input is built, so only the match is timed.
        {"list regex /\\/(.*,){12}z/, address z/a,a,...", 256,
         [](int units) {
             (void)matcherWith(kGroupOfRepeats);
             // The z up front lets the rule's plain-text check pass; none follows the commas.
             return QStringLiteral("https://x.test/z/") + repeated(QStringLiteral("a,"), units);
         },
         [](const QString &input) { matchAddress(kGroupOfRepeats, input); }},
        {"list regex /(a+)+bz/, address bz/aaa...!z", 512,
         [](int units) {
             (void)matcherWith(kNestedRepeat);
             // The bz up front lets the rule's plain-text check pass and the z at the end the engine's
             // own check for the last letter; the run of a ends in neither b nor z.
             return QStringLiteral("https://x.test/bz/") + repeated(QStringLiteral("a"), units) + QStringLiteral("!z");
         },
         [](const QString &input) { matchAddress(kNestedRepeat, input); }},
        {"list regex /\\/(.*,){12}z/, unbounded (before)", 256,
         [](int units) { return QStringLiteral("https://x.test/z/") + repeated(QStringLiteral("a,"), units); },
         [](const QString &input) { matchUnbounded(kGroupOfRepeats, input); }},
        {"list regex /(a+)+bz/, unbounded (before)", 512,
         [](int units) { return QStringLiteral("https://x.test/bz/") + repeated(QStringLiteral("a"), units) + QStringLiteral("!z"); },
         [](const QString &input) { matchUnbounded(kNestedRepeat, input); }},
    };
    std::printf("%-44s %5s %10s %10s %10s %8s %8s  %s\n", "case", "size", "bytes", "ms", "peak KiB", "t ratio", "m ratio",
                "growth");
    for (const Case &item : cases) {
        double baseMs = 0;
        long baseKb = 0;
        for (int factor : {1, 4, 16}) {
            double ms = 0;
            long kb = 0;
            long long bytes = 0;
            if (!runSize(item, item.baseUnits * factor, ms, kb, bytes)) {
                std::printf("%-44s %4dx  failed\n", item.name, factor);
                continue;
            }
            if (factor == 1) {
                baseMs = ms;
                baseKb = kb;
            }
            const double timeRatio = baseMs > 0 ? ms / baseMs : 0.0;
            const double memoryRatio = baseKb > 0 ? double(kb) / double(baseKb) : 0.0;
            // Under a millisecond or a MiB a figure is noise: it counts as flat.
            const bool linearTime = ms < 1.0 || timeRatio <= 2.0 * factor;
            const bool linearMemory = kb < 1024 || memoryRatio <= 2.0 * factor;
            std::printf("%-44s %4dx %10lld %10.1f %10ld %8.2f %8.2f  %s\n", item.name, factor, bytes, ms, kb, timeRatio,
                        memoryRatio, factor == 1 ? "" : (linearTime && linearMemory ? "linear" : "SUPERLINEAR"));
        }
    }
    return 0;
}
