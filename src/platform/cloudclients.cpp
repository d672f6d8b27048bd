#include "platform/cloudclients.h"

namespace corvane::platform {

CloudClients::CloudClients(HttpClient &http, SecureStore &secrets, const CloudConfig &project)
    : config(project)
    , auth(http, secrets, config)
    , docs(config.isSetUp() ? std::make_unique<RestCloudDocs>(http, auth, config) : nullptr)
{
}

} // namespace corvane::platform
