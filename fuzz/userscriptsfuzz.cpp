// Feeds a user script (as a page or a script site serves it) to the installer's reading of its
// metadata block on the installer's size cap, then what the block declares: the addresses of its
// @require and @resource lines resolved against the script's own address, its run-at moment, and
// its @match, @include and @exclude patterns matched against a few page addresses, as every page
// load does.
#include "filtering/userscriptservice.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::filtering;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(UserScriptService::kMaxScriptBytes))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const UserScriptService::MetaMap meta = UserScriptService::parseMeta(text);
    const std::optional<QString> source = QStringLiteral("https://scripts.example.org/scripts/1/fuzz.user.js");
    for (const QString &value : meta.value(QStringLiteral("require")))
        (void)UserScriptService::resolveUserScriptAssetUrl(value, source);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &value : meta.value(QStringLiteral("resource"))) {
        const QStringList parts = value.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            (void)UserScriptService::resolveUserScriptAssetUrl(parts.mid(1).join(QLatin1Char(' ')), std::nullopt);
    }
    const QStringList runAt = meta.value(QStringLiteral("run-at"));
    (void)UserScriptService::normaliseRunAt(runAt.isEmpty() ? std::nullopt : std::optional<QString>(runAt.first()));

    static const QString pages[] = {QStringLiteral("https://www.example.com/watch?v=1&list=2#t"),
                                    QStringLiteral("http://m.example.org:8080/a/b/c.html"),
                                    QStringLiteral("file:///home/user/page.html")};
    int tried = 0;
    for (const char *key : {"match", "include", "exclude", "exclude-match"}) {
        for (const QString &pattern : meta.value(QString::fromLatin1(key))) {
            for (const QString &page : pages)
                (void)UserScriptService::match(pattern, page);
            if (++tried >= 32)
                return 0;
        }
    }
    return 0;
}
