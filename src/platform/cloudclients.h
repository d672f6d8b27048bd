#pragma once

#include "platform/cloudauth.h"
#include "platform/cloudconfig.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"

#include <memory>

namespace corvane::platform {

class HttpClient;
class SecureStore;

// The clients of a cloud project (the build's in the program): who is signed in, whether the user's
// data may leave the device, and the document store when there is a project. The composition root
// makes them once, over its HTTP client, secure store and the build's configuration, and hands them
// by reference to the account service, the sync paths and the start-up; they outlive all of them.
struct CloudClients {
    CloudClients(HttpClient &http, SecureStore &secrets, const CloudConfig &config);
    CloudClients(const CloudClients &) = delete;
    CloudClients &operator=(const CloudClients &) = delete;

    // The project they talk to.
    const CloudConfig config;
    RestCloudAuth auth;
    // Whether the user's data may leave the device: only while auth's user is a provider account.
    CloudSyncPolicy policy;
    std::unique_ptr<RestCloudDocs> docs; // none when the build has no cloud project
};

} // namespace corvane::platform
