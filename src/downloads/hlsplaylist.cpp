#include "downloads/hlsplaylist.h"

#include "platform/hlsattributes.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

using namespace Qt::StringLiterals;

namespace corvane::downloads::HlsPlaylist {

namespace {

// Calls fn with every line of the text, trimmed (so CR LF endings give clean lines), in order,
// until fn returns false. No list of lines is made: a long playlist costs no more than its text.
template <typename Fn>
void forEachLine(QStringView text, Fn fn)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (!fn(text.mid(start, end - start).trimmed()))
            return;
        start = end + 1;
    }
}

QStringView afterColon(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? QStringView() : line.mid(colon + 1);
}

// The variants in playlist order, at most cap of them (over is set when there are more).
QList<Variant> variantsOf(QStringView text, const QUrl &base, int cap, bool *over)
{
    static const QRegularExpression bandwidthRe(u"BANDWIDTH=(\\d+)"_s);
    static const QRegularExpression resolutionRe(u"RESOLUTION=(\\d+x\\d+)"_s);
    QList<Variant> out;
    int position = 0;    // FFmpeg numbers every variant with a URI line, usable or not
    QStringView pending; // a variant tag waiting for its URI line
    bool havePending = false;
    forEachLine(text, [&](QStringView line) {
        if (line.startsWith("#EXT-X-STREAM-INF:"_L1)) {
            // A second tag before any URI line takes the place of the first, as in FFmpeg.
            pending = line;
            havePending = true;
            return true;
        }
        // Blank lines, comments and other tags do not end the wait for the URI line.
        if (line.isEmpty() || line.startsWith(u'#') || !havePending)
            return true;
        havePending = false;
        const QStringView tag = pending;
        const int index = position++;
        // The bandwidth attribute itself, not the tail of AVERAGE-BANDWIDTH.
        const auto attrs = platform::hlsAttributes(afterColon(tag));
        bool ok = false;
        qint64 bandwidth = attrs.value(u"BANDWIDTH"_s).toLongLong(&ok);
        if (!ok) {
            const auto m = bandwidthRe.match(tag);
            if (m.hasMatch())
                bandwidth = m.captured(1).toLongLong(&ok);
        }
        if (!ok)
            return true;
        if (out.size() == cap) {
            *over = true;
            return false;
        }
        Variant v;
        v.bandwidth = bandwidth;
        v.resolution = resolutionRe.match(tag).captured(1);
        v.url = resolve(line.toString(), base);
        v.index = index;
        v.audioGroup = attrs.value(u"AUDIO"_s);
        out.append(v);
        return true;
    });
    return out;
}

// The EXT-X-MEDIA tags, at most cap of them (over is set when there are more).
QList<Rendition> renditionsOf(QStringView text, const QUrl &base, int cap, bool *over)
{
    QList<Rendition> out;
    forEachLine(text, [&](QStringView line) {
        if (!line.startsWith("#EXT-X-MEDIA:"_L1))
            return true;
        if (out.size() == cap) {
            *over = true;
            return false;
        }
        const auto attrs = platform::hlsAttributes(afterColon(line));
        Rendition r;
        r.type = attrs.value(u"TYPE"_s).toUpper();
        r.groupId = attrs.value(u"GROUP-ID"_s);
        r.name = attrs.value(u"NAME"_s);
        r.language = attrs.value(u"LANGUAGE"_s);
        r.isDefault = attrs.value(u"DEFAULT"_s).compare("YES"_L1, Qt::CaseInsensitive) == 0;
        r.autoselect = attrs.value(u"AUTOSELECT"_s).compare("YES"_L1, Qt::CaseInsensitive) == 0;
        const QString uri = attrs.value(u"URI"_s);
        if (!uri.isEmpty())
            r.url = resolve(uri, base);
        out.append(r);
        return true;
    });
    return out;
}

// The segments, keys and maps, at most cap segments (over is set when there are more).
MediaPlaylist mediaOf(QStringView text, const QUrl &base, int cap, bool *over)
{
    MediaPlaylist out;
    int keyIndex = -1;
    int mapIndex = -1;
    double pendingDuration = 0;
    forEachLine(text, [&](QStringView line) {
        if (line.isEmpty())
            return true;
        if (line.startsWith(u'#')) {
            if (line.startsWith("#EXTINF:"_L1)) {
                const QStringView rest = afterColon(line);
                const qsizetype comma = rest.indexOf(u',');
                pendingDuration = (comma < 0 ? rest : rest.left(comma)).toDouble();
            } else if (line.startsWith("#EXT-X-TARGETDURATION:"_L1)) {
                out.targetDuration = afterColon(line).toDouble();
            } else if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:"_L1)) {
                out.mediaSequence = afterColon(line).toLongLong();
            } else if (line.startsWith("#EXT-X-KEY:"_L1)) {
                const auto attrs = platform::hlsAttributes(afterColon(line));
                const QString method = attrs.value(u"METHOD"_s).toUpper();
                if (method.isEmpty() || method == "NONE"_L1) {
                    keyIndex = -1;
                } else {
                    Key key;
                    key.method = method;
                    const QString uri = attrs.value(u"URI"_s);
                    if (!uri.isEmpty())
                        key.uri = resolve(uri, base);
                    key.iv = attrs.value(u"IV"_s);
                    out.keys.append(key);
                    keyIndex = int(out.keys.size() - 1);
                }
            } else if (line.startsWith("#EXT-X-MAP:"_L1)) {
                const auto attrs = platform::hlsAttributes(afterColon(line));
                if (attrs.contains(u"BYTERANGE"_s))
                    out.byteRanges = true;
                out.maps.append(resolve(attrs.value(u"URI"_s), base));
                mapIndex = int(out.maps.size() - 1);
            } else if (line.startsWith("#EXT-X-BYTERANGE"_L1)) {
                out.byteRanges = true;
            }
            return true;
        }
        if (out.segments.size() == cap) {
            *over = true;
            return false;
        }
        Segment s;
        s.url = resolve(line.toString(), base);
        s.duration = pendingDuration;
        s.keyIndex = keyIndex;
        s.mapIndex = mapIndex;
        pendingDuration = 0;
        out.segments.append(s);
        return true;
    });
    return out;
}

} // namespace

bool MediaPlaylist::encrypted() const
{
    for (const Segment &s : segments)
        if (s.keyIndex >= 0)
            return true;
    return false;
}

QUrl resolve(const QString &reference, const QUrl &base)
{
    // RFC 3986 section 5.2: a reference with a scheme is absolute and stays; anything else, even one
    // that merely begins with the letters "http" ("http-hd/index.m3u8"), is relative to the base.
    return base.resolved(QUrl(reference));
}

bool isMaster(const QString &text)
{
    return text.contains("#EXT-X-STREAM-INF:"_L1);
}

QList<Variant> variants(const QString &text, const QUrl &base)
{
    bool over = false;
    return variantsOf(text, base, std::numeric_limits<int>::max(), &over);
}

std::optional<Rendition> separateAudio(const Playlist &playlist, const Variant &variant)
{
    if (variant.audioGroup.isEmpty())
        return std::nullopt;
    const Rendition *chosen = nullptr;
    const Rendition *autoselected = nullptr;
    const Rendition *first = nullptr;
    for (const Rendition &r : playlist.renditions) {
        if (r.type != "AUDIO"_L1 || r.groupId != variant.audioGroup)
            continue;
        if (!first)
            first = &r;
        if (!autoselected && r.autoselect)
            autoselected = &r;
        if (r.isDefault) {
            chosen = &r;
            break;
        }
    }
    if (!chosen)
        chosen = autoselected ? autoselected : first;
    if (!chosen || chosen->url.isEmpty())
        return std::nullopt;
    return *chosen;
}

std::optional<Variant> bestVariant(const QList<Variant> &list)
{
    std::optional<Variant> best;
    for (const Variant &v : list)
        if (v.bandwidth > (best ? best->bandwidth : 0))
            best = v;
    return best;
}

double sumExtinfDurations(const QString &text)
{
    static const QRegularExpression re(u"#EXTINF:([\\d.]+)"_s);
    double sum = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        bool ok = false;
        const double d = it.next().captured(1).toDouble(&ok);
        if (ok)
            sum += d;
    }
    return sum;
}

MediaPlaylist parseMedia(const QString &text, const QUrl &base)
{
    bool over = false;
    return mediaOf(text, base, std::numeric_limits<int>::max(), &over);
}

platform::Result<Playlist, QString> parse(const QByteArray &body, const QUrl &base)
{
    const QString text = QString::fromUtf8(body);
    Playlist out;
    out.url = base;
    out.master = isMaster(text);
    out.hasExtinf = text.contains("#EXTINF"_L1);
    bool over = false;
    out.variants = variantsOf(text, base, kMaxVariants, &over);
    if (over)
        return u"The stream's playlist offers more than %1 variants"_s.arg(kMaxVariants);
    out.media = mediaOf(text, base, kMaxSegments, &over);
    if (over)
        return u"The stream's playlist has more than %1 segments"_s.arg(kMaxSegments);
    out.renditions = renditionsOf(text, base, kMaxRenditions, &over);
    if (over)
        return u"The stream's playlist offers more than %1 renditions"_s.arg(kMaxRenditions);
    out.extinfSum = sumExtinfDurations(text);
    return out;
}

} // namespace corvane::downloads::HlsPlaylist
