#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

namespace corvane::downloadsui {

// How a saved link's site is recognised: its brand colour and glyph, whether the quick downloader
// takes it, its default title and host label, and a card's age text. Plain substring tests on the
// lower-cased URL, as the cards, the open sheet and the add sheet use them.
namespace LinkSites {

struct Glyph {
    char32_t codePoint = 0;
    bool brand = false; // the brands font; else the solid one
};

// The site colour (the home page's saved-link colours), the accent for a link of no known site; on
// a dark theme a near-black site colour (relative luminance below 0.04) shows as 0xFFAEAEB2.
QColor cardColor(const QString &url, const QColor &accent, bool dark);
Glyph platformIcon(const QString &url);
bool isQuickDownloadable(const QString &url);
// The first label of the host after "www.", capitalised; "Link" when the text does not parse.
QString platformName(const QString &url);
// The host without its first "www."; the URL itself when it does not parse.
QString hostLabel(const QString &url);
// "Just now", "{n}m ago", "{n}h ago", "{n}d ago", and day/month/year past 30 whole days.
QString ageText(const QDateTime &created, const QDateTime &now);
QString capitalize(const QString &text);

} // namespace LinkSites

} // namespace corvane::downloadsui
