#pragma once

#include <QSet>
#include <QString>

#include <exception>

namespace corvane::quickdl {

// The names the quick downloader saves under and the words its failures are shown with; its
// runs and its analysis share them.
class QuickDownloadNames {
public:
    // "download_" and the time in milliseconds, with the audio or the video extension.
    static QString generateFileName(bool audio);
    // Deletes a temporary file; a missing or busy file is left alone.
    static void tryCleanup(const QString &path);
    // name, or name with " (n)" before its extension, not yet in usedNames; added to it.
    static QString resolveUniqueFileName(const QString &name, QSet<QString> &usedNames);
    // A file name, cleaned as every saved name is (a video's or audio's fallback name when nothing is left).
    static QString safeFileName(const QString &name, bool audio);
    // A base name of a title, cleaned as every saved name is, with room for an extension; fallback when nothing is left.
    static QString titleBase(const QString &title, const QString &fallback = QStringLiteral("media"));
    // What a task keeps of a failure: a code of the catalogs, whose words are looked up where a
    // screen shows it, in the language of that moment; a failure kept already stays as it is.
    static QString failureCode(const QString &error);
    static QString failureCode(const std::exception &error);
    // The words a failure is shown with now; a text already made friendly stays as it is.
    static QString friendlyError(const QString &error);
    static QString friendlyError(const std::exception &error);
};

} // namespace corvane::quickdl
