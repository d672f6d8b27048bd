#pragma once

#include <QString>

// The keys the play history groups artists by; the radio's artist affinity is keyed the same way.
namespace corvane::audio::PlayHistoryKeys {

// Lower-cased, every run of characters other than a-z and 0-9 as one space, trimmed.
QString looseArtistKey(const QString &artist);

} // namespace corvane::audio::PlayHistoryKeys
