// Feeds a second device's library, as the library sync's pull reads it from the cloud copy, to the
// merge with the lists held here (mergePulledLibrary, on a worker in the program). The input is a
// JSON object: "favourites" and "playlists" are the pulled lists, and "held" (an object with the
// same two lists) what this device holds, read as its stored lists are. The merge keeps each
// favourite once by id, holds each list's stored text to the store's cap, writes texts that read
// back as the lists merged, and made again over its own result with the same pull changes nothing
// (checked on inputs up to 256 KiB).
// Bounded by the cloud reply's cap (16 MiB); Qt's reader bounds the nesting.
#include "library/libraryservice_stored.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane;
using corvane::library::MergedLibrary;

namespace {

constexpr size_t kMaxBytes = 16 << 20;
constexpr size_t kCheckedBytes = 256 << 10;

QString textOf(const QJsonValue &value)
{
    return value.isArray() ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)) : QString();
}

template <typename T>
QJsonArray arrayOf(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxBytes)
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject copy = document.object();
    // As the pull asks: both lists must be arrays.
    const QJsonValue favourites = copy.value(QStringLiteral("favourites"));
    const QJsonValue playlists = copy.value(QStringLiteral("playlists"));
    if (!favourites.isArray() || !playlists.isArray())
        return 0;
    const QJsonObject heldLists = copy.value(QStringLiteral("held")).toObject();
    const library::StoredLibrary held = library::readStoredLibrary(textOf(heldLists.value(QStringLiteral("favourites"))),
                                                                   textOf(heldLists.value(QStringLiteral("playlists"))));
    const MergedLibrary merged = library::mergePulledLibrary(held.favourites, held.playlists, favourites.toArray(), playlists.toArray());

    QSet<QString> ids;
    for (const audio::LibraryTrack &track : merged.favourites) {
        if (ids.contains(track.id()))
            __builtin_trap(); // a favourite twice
        ids.insert(track.id());
    }
    constexpr qsizetype cap = platform::PrefsStore::kMaxValueChars;
    if (merged.favouritesText.size() > cap || merged.playlistsText.size() > cap)
        __builtin_trap();
    // The checks below make the merge again and read its texts back: for the large seeds (the merge
    // itself measured at full size), that would be the harness's time, not the reader's.
    if (size > kCheckedBytes)
        return 0;
    if (merged.favouritesChanged || merged.playlistsChanged) {
        const library::StoredLibrary saved = library::readStoredLibrary(merged.favouritesText, merged.playlistsText);
        if (saved.unreadable || (merged.favouritesChanged && saved.favourites.size() != merged.favourites.size())
            || (merged.playlistsChanged && saved.playlists.size() != merged.playlists.size()))
            __builtin_trap(); // the saved texts are not the lists merged
    }
    const MergedLibrary again = library::mergePulledLibrary(merged.favourites, merged.playlists, favourites.toArray(), playlists.toArray());
    if (arrayOf(again.favourites) != arrayOf(merged.favourites) || arrayOf(again.playlists) != arrayOf(merged.playlists))
        __builtin_trap(); // the same pull merged twice
    return 0;
}
