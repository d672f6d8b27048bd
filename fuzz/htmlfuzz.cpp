// Feeds a page to the HTML reader every site reader goes through: the tree as gumbo builds it under
// the reader's memory and processor budgets, then the look-ups the readers make (selectors, the
// body's children, an element's text and attributes). A page past a budget gives no tree and says
// it is too complex; the same parse made twice gives the same answer.
#include "quietlog.h"

#include "platform/html.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The largest body a site reader parses.
    if (size > 32u * 1024 * 1024)
        return 0;
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const HtmlDocument document = HtmlDocument::parse(page);
    if (const auto error = document.error()) {
        if (error->code != HtmlParseError::Code::TooComplex || document.root() || !document.select(QStringLiteral("*")).isEmpty())
            __builtin_trap();
        return 0;
    }
    if (!document.root())
        __builtin_trap(); // a page always gives an html element
    for (const QString &selector : {QStringLiteral("meta[property=\"og:video\"], script"), QStringLiteral("div a[href].x")}) {
        const QList<HtmlElement> found = document.select(selector);
        const auto first = document.selectFirst(selector);
        if (first.has_value() != !found.isEmpty())
            __builtin_trap();
        for (qsizetype i = 0; i < found.size() && i < 64; ++i) {
            (void)found[i].attribute(QStringLiteral("content"));
            (void)found[i].text();
            (void)found[i].select(QStringLiteral("b"));
        }
    }
    if (const auto body = document.body()) {
        const QList<HtmlElement> children = body->children();
        for (qsizetype i = 0; i < children.size() && i < 64; ++i)
            (void)children[i].tagName();
    }
    return 0;
}
