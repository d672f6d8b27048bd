#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QUrl>

namespace corvane::testsupport {

// Names a lying server, a page or a link may hand a download, and the one name each must be saved
// under (the bytes are an MP4). Columns: "road" (each of roads), "hostile", "saved".
inline void addHostileNameRows(const QStringList &roads)
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("saved");
    const QString e300 = QString(300, QChar(0xE9));
    const QList<std::pair<QString, std::pair<QString, QString>>> names{
        {QStringLiteral("climbs out of the folder"),
         {QStringLiteral("../../../.config/autostart/x.mp4"), QStringLiteral("configautostartx.mp4")}},
        {QStringLiteral("windows separators"), {QStringLiteral("..\\..\\Startup\\run.mp4"), QStringLiteral("Startuprun.mp4")}},
        {QStringLiteral("hidden file"), {QStringLiteral(".profile.mp4"), QStringLiteral("profile.mp4")}},
        {QStringLiteral("reads as an option"), {QStringLiteral("-rf --all.mp4"), QStringLiteral("rf --all.mp4")}},
        {QStringLiteral("right-to-left override"), {QStringLiteral("invoice\u202Efdp.mp4"), QStringLiteral("invoicefdp.mp4")}},
        {QStringLiteral("isolates and marks"), {QStringLiteral("\u2066a\u2069\u200Eb\u061C.mp4"), QStringLiteral("ab.mp4")}},
        {QStringLiteral("controls and line ends"), {QStringLiteral("a\tb\u0007c\r\nd\u0085e.mp4"), QStringLiteral("a bc d e.mp4")}},
        {QStringLiteral("reserved characters"), {QStringLiteral("a<b>c:d\"e|f?g*h.mp4"), QStringLiteral("abcdefgh.mp4")}},
        {QStringLiteral("device name"), {QStringLiteral("CON.mp4"), QStringLiteral("CON_.mp4")}},
        {QStringLiteral("nothing but reserved characters"), {QStringLiteral("<>:\"|?*.mp4"), QStringLiteral("video.mp4")}},
        {QStringLiteral("runs of white space"), {QStringLiteral("  My \t holiday\u00A0\u00A0clip.mp4"), QStringLiteral("My holiday clip.mp4")}},
        {QStringLiteral("extension behind dots and spaces"), {QStringLiteral("clip.mp4 . . "), QStringLiteral("clip.mp4")}},
        {QStringLiteral("600 bytes of name"), {e300 + QStringLiteral(".mp4"), e300.left(125) + QStringLiteral(".mp4")}},
        {QStringLiteral("upper-case extension"), {QStringLiteral("Clip.MP4"), QStringLiteral("Clip.mp4")}},
    };
    for (const QString &road : roads) {
        for (const auto &[label, name] : names)
            QTest::addRow("%s: %s", qPrintable(road), qPrintable(label)) << road << name.first << name.second;
    }
}

// The header a server names a file with, the name in UTF-8 and percent-encoded.
inline QByteArray dispositionFor(const QString &name)
{
    return QByteArray("attachment; filename*=UTF-8''") + QUrl::toPercentEncoding(name);
}

// MP4 bytes: a file-type box, then filler.
inline QByteArray mp4Body()
{
    return QByteArray("\x00\x00\x00\x18"
                      "ftypisom",
                      12)
           + QByteArray(64 * 1024, '\x01');
}

} // namespace corvane::testsupport
