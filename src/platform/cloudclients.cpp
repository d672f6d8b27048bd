/*
 * Builds the members in declaration order, later ones from earlier ones; docs stays null without
 * an API key or project id.
 */
#include "platform/cloudclients.h"

namespace corvane::platform {

CloudClients::CloudClients(HttpClient &http, SecureStore &secrets, const CloudConfig &project)
    : config(project)
    , auth(http, secrets, config)
    , policy(CloudSyncPolicy::currentUserOf(auth))
    , docs(config.isSetUp() ? std::make_unique<RestCloudDocs>(http, auth, config, policy) : nullptr)
{
}

} // namespace corvane::platform
