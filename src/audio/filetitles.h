#pragma once

#include <QString>

#include <optional>
#include <utility>

// The display names the audio side derives from file paths: the one file-name rule (the text after
// the last "/" or "\", so a Linux path and a Windows path both give their file name), and the
// cleaned titles that tags fall back to. Display only: nothing here names or opens a file.
namespace corvane::audio::FileTitles {

// The part of the path after its last "/" or "\" (the whole text when it has neither).
QString displayFileName(const QString &path);
// The name without one trailing media extension (.mp3 .m4a .aac .wav .flac .ogg .opus .wma .mp4
// .mov .m4v .mkv .webm .avi .3gp .flv, any case).
QString withoutMediaExtension(const QString &name);
// The name without one trailing audio extension (.mp3 .m4a .aac .wav .flac .ogg .opus, any case).
QString withoutAudioExtension(const QString &name);

// Drops every code point from U+1F000 to U+1FFFF and from U+2600 to U+27BF.
QString stripPictographRunes(const QString &text);

// The now-playing title of a file without tags: hashtags, site words, download marks, emoji,
// underscores and hyphens cleaned out of the bare name (the bare name when nothing is left).
QString deriveTitleFromFilename(const QString &path);

// The tag reader's fallback title: like deriveTitleFromFilename, but a single hyphen between two
// spaces stays, so that "Artist - Title" can still be split.
QString titleFromFilename(const QString &path);
// "Artist - Title" of a cleaned name: the first " - " after its first character and before its last
// three, with text on both sides.
std::optional<std::pair<QString, QString>> artistTitleFromFilename(const QString &cleanedName);

} // namespace corvane::audio::FileTitles
