// Feeds a DASH manifest, as the video site's player JSON points the client at one, to the manifest
// reader and reads every stream it describes (segment lists, timelines, templates handed down from
// Period to AdaptationSet to Representation). The reader throws on what does not read; the client
// turns that into a failed lookup.
#include "quietlog.h"
#include "streamreading.h"

#include "videosite/manifests.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::videosite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Manifests of long videos run to a few megabytes.
    if (size > 8 * 1024 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    guarded([&] {
        const DashManifest manifest = DashManifest::parse(text);
        readStreams(manifest.streams());
    });
    return 0;
}
