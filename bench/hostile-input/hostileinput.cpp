// Time and peak memory of the parsers that read outside text, on hostile inputs at 1x, 4x and 16x
// their base size, with the ratio to the 1x figure. Each size runs in a child process so its peak
// resident size is its own. A linear parser shows time ratios near 4 and 16; capped ones stay flat.

#include "platform/html.h"
#include "video/youtubesubtitleservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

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
    };
    std::printf("%-44s %5s %10s %10s %10s %8s %8s\n", "case", "size", "bytes", "ms", "peak KiB", "t ratio", "m ratio");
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
            std::printf("%-44s %4dx %10lld %10.1f %10ld %8.2f %8.2f\n", item.name, factor, bytes, ms, kb,
                        baseMs > 0 ? ms / baseMs : 0.0, baseKb > 0 ? double(kb) / double(baseKb) : 0.0);
        }
    }
    return 0;
}
