/*
 * Reduces an artist name to a loose text key.
 */
#include "audio/playhistorykeys.h"

#include <QRegularExpression>

namespace corvane::audio::PlayHistoryKeys {

QString looseArtistKey(const QString &artist)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString key = artist.toLower();
    // Accented letters separate words too: "Élan-Trio!" becomes "lan trio".
    key.replace(others, QStringLiteral(" "));
    return key.simplified();
}

} // namespace corvane::audio::PlayHistoryKeys
