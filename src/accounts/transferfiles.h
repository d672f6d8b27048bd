#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

namespace corvane::accounts {

// The history, bookmark and settings files users export and bring back: the JSON envelope shared
// by our exports, the bookmark-file HTML that every browser reads and writes, and how an imported
// history joins the stored one. Pure functions over JSON values: the store that reads and writes
// the preference keys is DataTransferService.
namespace TransferFiles {

// {"format", "version": 1, "exportedAt", <payloadName>: payload}, two-space indentation, members
// in that order. exportedAt is written as local ISO 8601 with milliseconds and no zone.
QString envelope(const QString &format, const QString &payloadName, const QJsonValue &payload, const QDateTime &exportedAt);

// The stored entries as they go into a file the user keeps or hands on: the account each one
// belongs to is this device's sync bookkeeping, an id of the cloud's that means nothing to anyone
// else, and stays out. An import never reads it: what comes in is the importing device's.
QJsonArray withoutSyncBookkeeping(const QJsonArray &entries);

// Local ISO 8601 with milliseconds, the form every stored entry uses.
QString localTimestamp(const QDateTime &when);

// The bookmark-file HTML of the stored bookmarks (every one, an empty HREF for a bookmark without
// url) or of the history (entries without url left out). A time that is missing or no date is the
// export's.
QString bookmarksToNetscapeHtml(const QJsonArray &bookmarks, const QDateTime &now);
QString historyToNetscapeHtml(const QJsonArray &history, const QDateTime &now);

// Every link of a bookmark file, in document order, as {url, title, added}; folders are ignored.
// Links without an address or to a javascript: address (any letter case) are dropped; a link
// without a usable ADD_DATE is added now.
QJsonArray parseNetscapeHtml(const QString &html, const QDateTime &now);
// The same links handed to take one at a time, as they are read, so that the read keeps only what
// take keeps. The UTF-8 file is decoded a piece at a time, each cut just after a link's end tag
// (no link spans one), so that its text is never held whole; a link longer than 4 MiB may be lost.
void readNetscapeLinks(const QString &html, const QDateTime &now, const std::function<void(const QJsonObject &)> &take);
void readNetscapeLinks(const QByteArray &utf8, const QDateTime &now, const std::function<void(const QJsonObject &)> &take);
// The same, asking stopped before each piece and each link: once it answers true no more is read,
// and false is returned (true when the file was read to its end).
bool readNetscapeLinks(const QByteArray &utf8, const QDateTime &now, const std::function<void(const QJsonObject &)> &take,
                       const std::function<bool()> &stopped);

struct HistoryMerge {
    QJsonArray history; // newest first, at most cap entries
    int added = 0;      // may exceed what survived the cap
};

// A history file (our export or a bare array) as it is read off the UI thread against a copy of
// the stored history: its entries each once (by url and timestamp, the first kept; one without
// timestamp taken as visited now), newest first, as many as can still be among the newest cap once
// joined to that history; added counts those new to it. Errors: "Unrecognised history JSON", the
// JSON decoder's.
struct HistoryFile {
    QList<QJsonObject> newest;
    int added = 0;
};
platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, const QString &text, const QDateTime &now, int cap);
// The same, asking stopped before each entry: once it answers true the read ends with a Cancelled
// error.
platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, const QString &text, const QDateTime &now, int cap,
                                              const std::function<bool()> &stopped);
// The same from the file's bytes as they are (UTF-8), with no copy of them as text: the read holds
// no more of the file than the entry it is at.
platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, QByteArrayView bytes, const QDateTime &now, int cap,
                                              const std::function<bool()> &stopped);

// Joins a history file's entries to the stored history: an entry whose url and timestamp are both
// already there is skipped.
HistoryMerge mergeHistory(const QJsonArray &stored, const HistoryFile &file, int cap);

// The settings record a settings file holds: the "prefs" object of our export, else the whole
// object. Errors: "Unrecognised settings JSON", the JSON decoder's.
platform::Result<QJsonObject> settingsFromJson(const QString &text);

} // namespace TransferFiles

} // namespace corvane::accounts
