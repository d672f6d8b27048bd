#include "storage/filenaming.h"

#include <algorithm>
#include <array>

namespace corvane::storage::FileNaming {

namespace {

using namespace Qt::StringLiterals;

constexpr qsizetype kMaxExtensionLength = 10;

bool isForbidden(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return true;
    switch (u) {
    case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|': case u'?': case u'*':
        return true;
    default:
        return false;
    }
}

bool isTrimmedAtEnds(QChar c) { return c.isSpace() || c == u'.'; }

QString trimEnds(QString s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isTrimmedAtEnds(s.at(from)))
        ++from;
    while (to > from && isTrimmedAtEnds(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

// Cuts to at most n UTF-16 units without splitting a surrogate pair.
QString cutTo(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

bool isWindowsDeviceName(const QString &base)
{
    // Windows refuses these as file names whatever the extension.
    static const std::array names{"CON"_L1, "PRN"_L1, "AUX"_L1, "NUL"_L1};
    const QString upper = base.toUpper();
    if (std::any_of(names.begin(), names.end(), [&](QLatin1StringView n) { return upper == n; }))
        return true;
    return upper.size() == 4 && (upper.startsWith("COM"_L1) || upper.startsWith("LPT"_L1))
        && upper.at(3) >= u'1' && upper.at(3) <= u'9';
}

bool isExtensionText(QStringView ext)
{
    return !ext.isEmpty() && ext.size() <= kMaxExtensionLength
        && std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
}

} // namespace

SplitName split(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0 && isExtensionText(name.mid(dot + 1)))
        return SplitName{name.left(dot).toString(), name.mid(dot + 1).toString().toLower()};
    return SplitName{name.toString(), QString()};
}

SplitName clean(QStringView wanted)
{
    QString text;
    text.reserve(wanted.size());
    for (QChar c : wanted) {
        if (!isForbidden(c))
            text.append(c);
    }
    // Leading dots would hide the file (or make "." and ".."); Windows drops trailing ones.
    SplitName parts = split(trimEnds(text));
    parts.base = trimEnds(cutTo(parts.base, kMaxBaseLength));
    if (parts.base.isEmpty())
        return split(kFallbackName);
    if (isWindowsDeviceName(parts.base))
        parts.base.append(u'_');
    return parts;
}

SavePlan planSave(QStringView wantedName, QStringView sourcePath, const std::optional<SniffedType> &sniffed,
                  bool isAudio)
{
    SavePlan plan{clean(wantedName), MediaType::Document};
    if (plan.name.extension.isEmpty()) {
        const qsizetype slash = std::max(sourcePath.lastIndexOf(u'/'), sourcePath.lastIndexOf(u'\\'));
        const QString sourceExtension = split(sourcePath.mid(slash + 1)).extension;
        // A temporary file's own ending (".part", ".tmp") says nothing about its content.
        if (isKnownExtension(sourceExtension))
            plan.name.extension = sourceExtension;
        else if (sniffed)
            plan.name.extension = sniffed->extension;
    }
    plan.type = mediaTypeForExtension(plan.name.extension, isAudio);
    if (plan.type == MediaType::Document && sniffed && sniffed->type != MediaType::Document) {
        plan.name.base = plan.name.fileName();
        plan.name.extension = sniffed->extension;
        plan.type = sniffed->type;
    }
    return plan;
}

QString clashName(const SplitName &name, qint64 epochMs, int attempt)
{
    QString base = name.base + u'_' + QString::number(epochMs);
    if (attempt > 0)
        base += u'_' + QString::number(attempt);
    return SplitName{base, name.extension}.fileName();
}

} // namespace corvane::storage::FileNaming
