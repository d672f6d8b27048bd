#pragma once

#include "desktop/recommendationsservice.h"
#include "platform/servicehosts.h"

#include <QString>
#include <QUrl>

namespace corvane::testsupport {

// Start-up refreshes the music recommendations at once; a test of the start-up sequence points
// their chart and song search at a closed port on this machine.
inline void closeRecommendationHosts()
{
    using desktop::RecommendationsService;
    for (const char *service : {RecommendationsService::chartService, RecommendationsService::searchService,
                                RecommendationsService::deezerService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), QUrl(QStringLiteral("http://127.0.0.1:9")));
}

} // namespace corvane::testsupport
