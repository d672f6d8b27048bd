/*
 * Reads the two kinds of stream manifest, DASH as XML and HLS as lines of text, into lists of
 * StreamInfoProvider. DashManifest::parse only loads the document under its size limits; the first
 * call of streams() walks periods, adaptation sets and representations and keeps the result, so
 * faults in the content surface there. HlsManifest::parse sorts the lines into entries at once,
 * and its streams() builds a new list from them on each call. Malformed values end in a
 * FormatError or a StateError, and a stop in an HttpClientClosedException; the first and last are
 * worth a retry, a StateError is not.
 */
#include "videosite/manifests.h"

#include "videosite/errors.h"
#include "videosite/xmlinput.h"

#include "platform/hlsattributes.h"

#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

#include <cmath>

namespace corvane::videosite {

namespace {

// Used for two cases: no absolute base address at any level, and a segment that is itself an
// absolute address.
const char kUnsupportedDash[] = "This kind of DASH Stream is not yet supported. Please report this to Corvane support.";

// The whole element name counts, prefix included, whereas attributeOf drops the prefix of an
// attribute.
bool named(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// An attribute by its name without prefix.
std::optional<QString> attributeOf(const pugi::xml_node &node, const char *name)
{
    for (const pugi::xml_attribute &attribute : node.attributes()) {
        const char *full = attribute.name();
        // Cuts at the last colon, so "xlink:href" is found as "href". The first attribute that
        // fits wins.
        const char *colon = std::strrchr(full, ':');
        if (std::strcmp(colon ? colon + 1 : full, name) == 0)
            return QString::fromUtf8(attribute.value());
    }
    return std::nullopt;
}

// Looks at direct children only; below() is the one that goes deeper.
QList<pugi::xml_node> childrenNamed(const pugi::xml_node &node, const char *name)
{
    QList<pugi::xml_node> out;
    for (const pugi::xml_node &child : node.children()) {
        if (named(child, name))
            out.append(child);
    }
    return out;
}

std::optional<pugi::xml_node> childNamed(const pugi::xml_node &node, const char *name)
{
    const auto all = childrenNamed(node, name);
    return all.isEmpty() ? std::nullopt : std::optional<pugi::xml_node>(all.first());
}

// The elements named name below node, in document order. With stopAt, the walk does not enter an
// element of that name: what lies inside a nested one is that element's own, so a caller that visits
// each of them in turn walks every node once, not once for each element around it.
QList<pugi::xml_node> below(const pugi::xml_node &node, const char *name, const char *stopAt = nullptr)
{
    QList<pugi::xml_node> out;
    // Iterative depth-first walk in document order.
    QList<pugi::xml_node> stack;
    // Children are pushed last to first, because takeLast() then yields the first one: for
    // children b and c the stack is c, b, and b with its whole subtree comes out before c. The
    // explicit list also keeps deep nesting off the call stack.
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        stack.append(child);
    while (!stack.isEmpty()) {
        const pugi::xml_node current = stack.takeLast();
        if (current.type() != pugi::node_element)
            continue;
        // The element is collected before the stopAt test, so one that bears both names would be
        // listed but not entered.
        if (named(current, name))
            out.append(current);
        if (stopAt && named(current, stopAt))
            continue;
        for (pugi::xml_node child = current.last_child(); child; child = child.previous_sibling())
            stack.append(child);
    }
    return out;
}

// Missing text, a decimal such as "29.97" and a number beyond 64 bits all give nullopt. Callers
// that must tell missing from malformed test the text first.
std::optional<qint64> wholeNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<DashManifest::SegmentTimeline> extractSegmentTimeline(const pugi::xml_node &segmentList)
{
    const auto timeline = childNamed(segmentList, "SegmentTimeline");
    if (!timeline)
        return std::nullopt;
    DashManifest::SegmentTimeline result;
    for (const pugi::xml_node &s : below(*timeline, "S")) {
        // Both attributes must read as whole numbers, a missing one counting as 0. Only r is kept,
        // since the fragments need the number of segments and not their times.
        for (const char *name : {"d", "r"}) {
            const QString text = attributeOf(s, name).value_or(QStringLiteral("0"));
            if (!wholeNumber(text))
                throw StateError(QStringLiteral("A segment timeline entry with %1=\"%2\"").arg(QLatin1String(name), text));
        }
        // The loop above has thrown for an unreadable r, so the optional holds a value here.
        result.repeats.append(*wholeNumber(attributeOf(s, "r").value_or(QStringLiteral("0"))));
    }
    return result;
}

DashManifest::MsInfo extractMultiSegmentInfo(const pugi::xml_node &element, const DashManifest::MsInfo &parent)
{
    // Starts as a copy of what the level above has, so an element without a SegmentList passes it
    // on unchanged. A level with its own list replaces only what that list states, except for the
    // initialization address.
    DashManifest::MsInfo info = parent;
    const auto segmentList = childNamed(element, "SegmentList");
    if (!segmentList)
        return info;
    if (auto timeline = extractSegmentTimeline(*segmentList))
        info.timeline = timeline;
    else
        info.timeline = parent.timeline;
    const auto initialization = childNamed(*segmentList, "Initialization");
    // Taken from this SegmentList alone: once an element has one, a missing Initialization clears
    // the inherited address.
    info.initializationUrl = initialization ? attributeOf(*initialization, "sourceURL") : std::nullopt;
    const auto segmentUrls = below(*segmentList, "SegmentURL");
    if (!segmentUrls.isEmpty()) {
        QStringList media;
        for (const pugi::xml_node &segment : segmentUrls) {
            const auto value = attributeOf(segment, "media");
            if (!value)
                throw StateError(QStringLiteral("A SegmentURL without media"));
            media << *value;
        }
        // The element's own segments replace the inherited list as a whole; the two are never
        // merged.
        info.segmentUrls = media;
    }
    return info;
}

std::optional<QString> absoluteBaseUrl(const pugi::xml_node &element)
{
    // A relative BaseURL is passed over, not joined to the level above, and the search goes on to
    // the next sibling.
    static const QRegularExpression absolute(QStringLiteral("^https?://"));
    for (const pugi::xml_node &base : childrenNamed(element, "BaseURL")) {
        const QString text = QString::fromUtf8(base.child_value()).trimmed();
        if (absolute.match(text).hasMatch())
            return text;
    }
    return std::nullopt;
}

// The representation's segment list laid out by its timeline; fragmentCount counts the segments
// of the whole manifest, which has a cap.
QList<Fragment> timelineFragments(const DashManifest::MsInfo &info, qsizetype &fragmentCount)
{
    static const QRegularExpression absolute(QStringLiteral("^https?://"));
    QList<Fragment> fragments;
    // Position in the segment list, carried across the timeline entries: the second entry goes on
    // where the first one ended.
    qsizetype next = 0;
    for (const qint64 repeat : std::as_const(info.timeline->repeats)) {
        // r counts the repeats after the first segment, hence "<=": repeats of 2 and 0 take three
        // segments and then one, four in all.
        for (qint64 i = 0; i <= repeat; ++i) {
            // Counted before the append and inside the loop, so a huge r in a short manifest stops
            // at the cap instead of filling memory. The counter belongs to the caller and runs on
            // over all representations.
            if (++fragmentCount > DashManifest::kMaxFragments)
                throw StateError(QStringLiteral("The manifest lists more than %1 segments").arg(DashManifest::kMaxFragments));
            if (next >= info.segmentUrls->size())
                throw StateError(QStringLiteral("The segment timeline counts more segments than the list holds"));
            const QString &segment = info.segmentUrls->at(next++);
            if (absolute.match(segment).hasMatch())
                throw StateError(QString::fromLatin1(kUnsupportedDash));
            fragments.append(Fragment{segment});
        }
    }
    return fragments;
}

// The levels above a representation: its adaptation set, what the set inherits and the nearest
// absolute base address above it.
struct SetContext {
    // Both references point at locals of the loop in parseMDP, so a context must not outlive the
    // pass that made it.
    const pugi::xml_node &set;
    const DashManifest::MsInfo &info;
    std::optional<QString> baseUrl;
};

// One representation as a stream; null for one that is neither video nor sound.
std::shared_ptr<StreamInfoProvider> representationStream(const pugi::xml_node &representation, const SetContext &context,
                                                         qsizetype &fragmentCount)
{
    // A representation's own attribute wins over the one of its set. Every attribute read below
    // follows this rule.
    const auto attribute = [&](const char *name) {
        auto own = attributeOf(representation, name);
        return own ? own : attributeOf(context.set, name);
    };
    const auto mimeType = attribute("mimeType");
    if (!mimeType)
        throw StateError(QStringLiteral("A Representation without mimeType"));
    // Tested before the base address and the id, so a subtitle track that lacks either is left out
    // quietly and does not fail the manifest.
    const MediaType media = MediaType::parse(*mimeType);
    if (media.type != QLatin1String("video") && media.type != QLatin1String("audio"))
        return nullptr;
    // The nearest address wins: the representation's own, then the one the context found in the
    // set, the period or the root.
    std::optional<QString> baseUrl = absoluteBaseUrl(representation);
    if (!baseUrl)
        baseUrl = context.baseUrl;
    if (!baseUrl)
        throw StateError(QString::fromLatin1(kUnsupportedDash));
    DashManifest::MsInfo repInfo = extractMultiSegmentInfo(representation, context.info);
    // Fragments need both the list and the timeline. With only one of them the stream keeps an
    // empty fragment list and is described by its address alone.
    if (repInfo.segmentUrls && repInfo.timeline)
        repInfo.fragments = timelineFragments(repInfo, fragmentCount);
    QList<Fragment> streamFragments;
    if (repInfo.fragments) {
        // The initialization segment must come first, as a player needs it before it can read the
        // media segments after it.
        if (repInfo.initializationUrl)
            streamFragments.append(Fragment{*repInfo.initializationUrl});
        streamFragments += *repInfo.fragments;
    }

    auto info = std::make_shared<FixedStreamInfoProvider>();
    const auto id = attribute("id");
    if (!id)
        throw StateError(QStringLiteral("A Representation without id"));
    // "137" becomes tag 137, while "v1" is a FormatError and so worth a retry; a missing id is a
    // defect.
    const auto tag = wholeNumber(id);
    if (!tag)
        throw FormatError(QStringLiteral("Invalid Representation id: %1").arg(*id));
    // The codec fields take the subtype of the MIME type: "audio/mp4" gives the sound codec "mp4"
    // and no video codec.
    const bool audio = media.type == QLatin1String("audio");
    info->m_source = StreamSource::dash;
    info->m_tag = *tag;
    info->m_url = *baseUrl;
    info->m_codec = media;
    info->m_container = media.subtype;
    info->m_qualityLabel = QStringLiteral("DASH");
    info->m_audioCodec = audio ? std::optional<QString>(media.subtype) : std::nullopt;
    info->m_videoCodec = audio ? std::nullopt : std::optional<QString>(media.subtype);
    info->m_width = wholeNumber(attribute("width"));
    info->m_height = wholeNumber(attribute("height"));
    info->m_framerate = wholeNumber(attribute("frameRate"));
    info->m_fragments = streamFragments;
    return info;
}

QList<std::shared_ptr<StreamInfoProvider>> parseMDP(const pugi::xml_document &document, const platform::ReadStop &stop)
{
    const auto checkStop = [&stop] {
        if (stop.stopped())
            throw HttpClientClosedException();
    };
    QList<std::shared_ptr<StreamInfoProvider>> result;
    const pugi::xml_node rootElement = document.document_element();
    // The base addresses of the levels above a representation are looked up once per level: a set
    // of many representations would otherwise scan its children again for each one.
    const std::optional<QString> rootBaseUrl = absoluteBaseUrl(rootElement);
    // One counter for the whole document, because the cap applies to the sum over all
    // representations.
    qsizetype fragmentCount = 0;
    for (const pugi::xml_node &period : below(document, "Period")) {
        // Each period starts from empty segment info, so nothing carries over from the period
        // before it.
        const DashManifest::MsInfo periodInfo = extractMultiSegmentInfo(period, {});
        const std::optional<QString> periodBaseUrl = absoluteBaseUrl(period);
        // A set or period nested in another (no manifest should have one) keeps what it holds.
        for (const pugi::xml_node &set : below(period, "AdaptationSet", "Period")) {
            // A protected set is dropped with everything in it; the same test further down drops a
            // single protected representation and keeps its siblings.
            if (childNamed(set, "ContentProtection"))
                continue;
            const DashManifest::MsInfo setInfo = extractMultiSegmentInfo(set, periodInfo);
            const std::optional<QString> setBaseUrl = absoluteBaseUrl(set);
            const SetContext context{set, setInfo, setBaseUrl ? setBaseUrl : periodBaseUrl ? periodBaseUrl
                                                                                           : rootBaseUrl};
            for (const pugi::xml_node &representation : below(set, "Representation", "AdaptationSet")) {
                // Asked once for each representation, as laying out its fragments is the long part
                // of the walk.
                checkStop();
                if (childNamed(representation, "ContentProtection"))
                    continue;
                if (std::shared_ptr<StreamInfoProvider> stream = representationStream(representation, context, fragmentCount))
                    result.append(stream);
            }
        }
    }
    return result;
}

// The segment after the first segment equal to marker; a marker that is the last segment is a defect.
std::optional<QString> segmentAfter(const QStringList &segments, const QString &marker)
{
    // The address comes split at "/", so for "itag/140/source" the marker "itag" gives "140". An
    // absent marker is no error here; each caller decides what that means.
    const qsizetype at = segments.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= segments.size())
        throw StateError(QStringLiteral("The URL ends with \"%1\"").arg(marker));
    return segments[at + 1];
}

qint64 requiredDigits(const QString &properties, const QRegularExpression &form, const char *what)
{
    const auto match = form.match(properties);
    if (!match.hasMatch())
        throw StateError(QStringLiteral("An HLS URL without %1").arg(QLatin1String(what)));
    bool ok = false;
    // The pattern ensures digits but not their number, so a value too long for 64 bits is still
    // caught here.
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok)
        throw StateError(QStringLiteral("An HLS URL with a %1 out of range").arg(QLatin1String(what)));
    return value;
}

// The rate of a sound segment that states none: its length over its duration, in bits.
qint64 bitrateFromDuration(const QString &properties, qint64 audioLength)
{
    static const QRegularExpression dur(QStringLiteral("dur=(\\d+\\.\\d+)"));
    const auto match = dur.match(properties);
    if (!match.hasMatch())
        throw StateError(QStringLiteral("An HLS audio URL without dur"));
    // Worked example: 1000000 bytes over 62.5 seconds are 16000 bytes a second, so 128000 bits.
    const double seconds = match.captured(1).toDouble();
    // A duration of zero gives infinity or NaN here. The test below uses negated comparisons
    // because a NaN fails every comparison and is thus refused too; the 1e15 bound keeps the later
    // multiplication by 8 inside 64 bits.
    const double bytesPerSecond = double(audioLength) / seconds;
    // A zero or tiny duration gives no rate a stream could have.
    if (!(seconds > 0) || !(bytesPerSecond < 1e15))
        throw StateError(QStringLiteral("An HLS audio URL with an unusable dur"));
    return qint64(std::round(bytesPerSecond)) * 8;
}

} // namespace

DashManifest DashManifest::parse(const QString &xml, const platform::ReadStop &stop)
{
    DashManifest manifest;
    // Held by a shared pointer because a pugixml document cannot be copied; copies of the manifest
    // share one tree.
    manifest.m_document = std::make_shared<pugi::xml_document>();
    // Kept for streams(), which does its walk later and must still be able to stop.
    manifest.m_stop = stop;
    const XmlLimits limits{kMaxManifestBytes, kMaxElements, kMaxAttributes, kMaxDepth};
    loadXml(*manifest.m_document, xml, limits, QStringLiteral("The DASH manifest"), stop);
    return manifest;
}

const QList<std::shared_ptr<StreamInfoProvider>> &DashManifest::streams() const
{
    // The walk runs on first use. If it throws, nothing is stored and the next call walks again.
    // The returned reference lives inside the manifest and is good only as long as the manifest
    // is.
    if (!m_streams)
        m_streams = parseMDP(*m_document, m_stop);
    return *m_streams;
}

HlsManifest HlsManifest::parse(const QString &text, const platform::ReadStop &stop)
{
    const auto checkStop = [&stop] {
        if (stop.stopped())
            throw HttpClientClosedException();
    };
    // A read that is already stopped ends before the text is encoded and split.
    checkStop();
    // Bytes as the fetch counts them: a text of wide characters takes up to three a character.
    if (text.size() > kMaxManifestBytes || text.toUtf8().size() > kMaxManifestBytes)
        throw FormatError(QStringLiteral("The HLS manifest is larger than %1 bytes").arg(kMaxManifestBytes));
    // n line breaks separate n + 1 lines, hence ">=". Counting them first refuses an overlong text
    // before a list of its lines is built.
    if (text.count(u'\n') >= kMaxLines)
        throw FormatError(QStringLiteral("The HLS manifest has more than %1 lines").arg(kMaxLines));
    HlsManifest manifest;
    // Lines end in LF or CR LF: a CR left on a stream's address would be read as part of it.
    QStringList lines = text.trimmed().split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Measured after the CR is gone, so both kinds of line ending have the same limit.
        if (line.size() > kMaxLineChars)
            throw FormatError(QStringLiteral("The HLS manifest has a line longer than %1 characters").arg(kMaxLineChars));
    }
    // Entries are looked for after the independent-segments tag. Without that tag the scan starts
    // at the first line, and the header lines are counted as unknown.
    qsizetype start = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("#EXT-X-INDEPENDENT-SEGMENTS"))) {
            start = i + 1;
            break;
        }
    }
    qsizetype unknown = 0;
    for (qsizetype i = start; i < lines.size(); ++i) {
        // True when the index is a multiple of 1024, which keeps the cost of the check low beside
        // that of reading a line.
        if ((i & 0x3ff) == 0)
            checkStop();
        const QString &line = lines[i];
        const bool media = line.startsWith(QLatin1String("#EXT-X-MEDIA:"));
        if (!media && !line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
            // Only the first few are logged in full and the rest just counted, so a manifest full
            // of foreign lines cannot flood the log. Blank lines count as well.
            if (++unknown <= kLoggedUnknownLines)
                qCWarning(lcVideoSiteHls).noquote() << "Unknown HLS line:" << line;
            continue;
        }
        // Checked before the attributes are read, so the entry past the cap costs nothing more.
        if (manifest.m_entries.size() >= kMaxEntries)
            throw FormatError(QStringLiteral("The HLS manifest names more than %1 streams").arg(kMaxEntries));
        Entry entry;
        entry.attributes = platform::hlsTagAttributes(line);
        if (media) {
            // A media line carries its address in its own URI attribute; a stream line has it on
            // the line that follows.
            if (!entry.attributes.contains(QStringLiteral("URI")))
                throw StateError(QStringLiteral("An HLS media line without URI"));
            entry.url = entry.attributes.value(QStringLiteral("URI"));
            manifest.m_entries.append(entry);
        } else {
            if (i + 1 >= lines.size())
                throw StateError(QStringLiteral("An HLS stream line without its URL"));
            // Moving i on consumes the address line, which the loop would otherwise take for an
            // unknown line.
            entry.url = lines[++i];
            manifest.m_entries.append(entry);
        }
    }
    if (unknown > kLoggedUnknownLines)
        qCWarning(lcVideoSiteHls).noquote() << "Unknown HLS lines after those:" << unknown - kLoggedUnknownLines;
    return manifest;
}

QList<std::shared_ptr<StreamInfoProvider>> HlsManifest::streams() const
{
    static const QRegularExpression clen(QStringLiteral("clen=(\\d+)"));
    QList<std::shared_ptr<StreamInfoProvider>> out;
    for (const Entry &entry : m_entries) {
        const auto &a = entry.attributes;
        // Media entries other than sound, such as subtitles, are skipped. Entries without a TYPE
        // go through.
        if (a.contains(QStringLiteral("TYPE")) && a.value(QStringLiteral("TYPE")) != QLatin1String("AUDIO"))
            continue;
        const QStringList segments = entry.url.split(u'/');
        const auto tagText = segmentAfter(segments, QStringLiteral("itag"));
        bool ok = false;
        // ok stays false when the address has no itag, so a missing and an unreadable one end in
        // the same error.
        const qint64 tag = tagText ? tagText->toLongLong(&ok) : 0;
        if (!ok)
            throw FormatError(QStringLiteral("An HLS URL without a whole itag"));
        // An unreadable BANDWIDTH counts as a missing one, which lets the rate be worked out from
        // the sound segment below.
        std::optional<qint64> bitrate = wholeNumber(a.contains(QStringLiteral("BANDWIDTH")) ? std::optional<QString>(a.value(QStringLiteral("BANDWIDTH"))) : std::nullopt);

        auto info = std::make_shared<FixedStreamInfoProvider>();
        if (a.contains(QStringLiteral("CODECS"))) {
            const QStringList codecs = a.value(QStringLiteral("CODECS")).split(u',');
            info->m_audioCodec = codecs.first();
            info->m_videoCodec = codecs.last();
        }
        if (a.contains(QStringLiteral("RESOLUTION"))) {
            // "1920x1080" gives width 1920, height 1080 and the same text as label.
            const QStringList parts = a.value(QStringLiteral("RESOLUTION")).split(u'x');
            if (parts.size() < 2)
                throw StateError(QStringLiteral("An HLS RESOLUTION without \"x\""));
            info->m_width = wholeNumber(parts[0]);
            info->m_height = wholeNumber(parts[1]);
            info->m_qualityLabel = parts[0] + u'x' + parts[1];
        }
        if (a.contains(QStringLiteral("FRAME-RATE")))
            info->m_framerate = wholeNumber(a.value(QStringLiteral("FRAME-RATE")));
        if (a.contains(QStringLiteral("AUDIO")))
            info->m_audioItag = wholeNumber(a.value(QStringLiteral("AUDIO")));

        // These two path segments hold percent-encoded properties. They must be decoded before
        // matching, since "clen=" arrives as "clen%3D" when its equals sign is encoded.
        const auto audioSegment = segmentAfter(segments, QStringLiteral("sgoap"));
        const auto videoSegment = segmentAfter(segments, QStringLiteral("sgovp"));
        std::optional<qint64> audioLength;
        std::optional<qint64> videoLength;
        if (audioSegment) {
            const QString properties = QUrl::fromPercentEncoding(audioSegment->toUtf8());
            audioLength = requiredDigits(properties, clen, "clen");
            // The stated rate has priority; the computed one covers the sound segment only.
            if (!bitrate)
                bitrate = bitrateFromDuration(properties, *audioLength);
        }
        if (videoSegment)
            videoLength = requiredDigits(QUrl::fromPercentEncoding(videoSegment->toUtf8()), clen, "clen");

        info->m_source = StreamSource::hls;
        info->m_tag = tag;
        info->m_url = entry.url;
        info->m_container = QStringLiteral("m3u8");
        qint64 contentLength = 0;
        // An absent length counts as 0, so the sum is the length of whichever parts the address
        // names. Each may fit 64 bits while their sum does not.
        if (qAddOverflow(audioLength.value_or(0), videoLength.value_or(0), &contentLength))
            throw StateError(QStringLiteral("An HLS URL with a clen out of range"));
        info->m_contentLength = contentLength;
        // 0 stands for a rate that is neither stated nor computable.
        info->m_bitrate = bitrate.value_or(0);
        // Both flags follow from the path segments of the address, not from CODECS.
        info->m_audioOnly = !videoSegment;
        info->m_videoOnly = !audioSegment;
        MediaType codec{QStringLiteral("application"), QStringLiteral("vnd.apple.mpegurl"), {}};
        QStringList present;
        if (info->m_audioCodec)
            present << *info->m_audioCodec;
        if (info->m_videoCodec)
            present << *info->m_videoCodec;
        codec.parameters.append({QStringLiteral("codecs"), present.join(u',')});
        info->m_codec = codec;
        out.append(info);
    }
    return out;
}

} // namespace corvane::videosite
