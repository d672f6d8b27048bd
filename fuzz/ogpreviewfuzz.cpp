// Feeds a page, as the saved links' preview fetches it (the first 2 MiB of any answer, error pages
// too), to the reader of its Open Graph and Twitter-card meta tags: the title, description and the
// picture's address made absolute against the page and kept only when it is a web address.
#include "downloadsui/ogfetcher.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using corvane::downloadsui::OGFetcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(OGFetcher::bodyCap))
        return 0;
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QUrl url(QStringLiteral("https://www.example.com/articles/1?x=2"));
    const OGFetcher::Preview preview = OGFetcher::read(page, url);
    if (preview.image) {
        const QString scheme = QUrl(*preview.image).scheme().toLower();
        if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            __builtin_trap(); // the card never loads a local file or another scheme
    }
    (void)OGFetcher::read(page, QUrl());
    return 0;
}
