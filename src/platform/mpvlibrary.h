#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace corvane::platform {

// libmpv's calls, resolved when a player first starts its core: the library, and the codecs, filters
// and outputs it brings with it, are loaded only by a process that plays something.
struct MpvLibrary {
    decltype(&::mpv_client_api_version) clientApiVersion = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_set_property) setProperty = nullptr;
    decltype(&::mpv_set_property_string) setPropertyString = nullptr;
    decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_get_property_string) getPropertyString = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&::mpv_render_context_free) renderContextFree = nullptr;
    decltype(&::mpv_render_context_render) renderContextRender = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;

    // Opens the library on the first call (from any thread); null when it is missing, too old or
    // lacks one of the calls above, which is logged once.
    static const MpvLibrary *load();
    // The calls of the library load() has opened. Only for code that holds a core, which exists
    // only once load() has succeeded.
    static const MpvLibrary &loaded();
};

} // namespace corvane::platform
