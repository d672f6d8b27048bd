/*
 * Binds libmpv at run time: one static table of function pointers is filled by name from the
 * opened library and handed out only when every name resolved and the interface version fits.
 * load() keeps the outcome of the first attempt for the whole process; loaded() takes the same
 * path but returns a reference, so it relies on that attempt having succeeded. The library is
 * never closed, since the table's pointers lead into it.
 */
#include "platform/mpvlibrary.h"

#include "platform/logging.h"

#include <dlfcn.h>

namespace corvane::platform {

namespace {

const MpvLibrary *open()
{
    void *handle = nullptr;
    // The soname of the version this was built against first, then the development link.
    for (const char *name : {"libmpv.so.2", "libmpv.so"}) {
        // RTLD_NOW binds undefined functions here, so an unmet dependency fails the open instead
        // of a later call.
        if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    }
    if (!handle) {
        // dlerror() tells of the latest failure, so this message is about the second name.
        qCWarning(lcPlatform) << "libmpv could not be opened:" << dlerror();
        return nullptr;
    }
    static MpvLibrary library;
    bool complete = true;
    // A missing name does not end the pass, so the log lists all that are absent.
    const auto resolve = [&](auto &call, const char *name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
        if (!call) {
            qCWarning(lcPlatform) << "libmpv has no" << name;
            complete = false;
        }
    };
    resolve(library.clientApiVersion, "mpv_client_api_version");
    resolve(library.create, "mpv_create");
    resolve(library.initialize, "mpv_initialize");
    resolve(library.terminateDestroy, "mpv_terminate_destroy");
    resolve(library.errorString, "mpv_error_string");
    resolve(library.free, "mpv_free");
    resolve(library.setOptionString, "mpv_set_option_string");
    resolve(library.setProperty, "mpv_set_property");
    resolve(library.setPropertyString, "mpv_set_property_string");
    resolve(library.setPropertyAsync, "mpv_set_property_async");
    resolve(library.getProperty, "mpv_get_property");
    resolve(library.getPropertyString, "mpv_get_property_string");
    resolve(library.observeProperty, "mpv_observe_property");
    resolve(library.commandAsync, "mpv_command_async");
    resolve(library.requestLogMessages, "mpv_request_log_messages");
    resolve(library.setWakeupCallback, "mpv_set_wakeup_callback");
    resolve(library.waitEvent, "mpv_wait_event");
    resolve(library.renderContextCreate, "mpv_render_context_create");
    resolve(library.renderContextFree, "mpv_render_context_free");
    resolve(library.renderContextRender, "mpv_render_context_render");
    resolve(library.renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
    if (!complete)
        return nullptr;
    // Same major version as the headers, and at least their minor one: the calls above keep their
    // meaning within it.
    const unsigned long version = library.clientApiVersion();
    // The major number sits above the low 16 bits: with headers at 2.3 (0x20003), 2.1 fails the
    // second test, 3.0 the first, and 2.5 passes.
    if (version >> 16 != MPV_CLIENT_API_VERSION >> 16 || version < MPV_CLIENT_API_VERSION) {
        qCWarning(lcPlatform) << "libmpv's client interface" << (version >> 16) << "." << (version & 0xffff)
                              << "does not match" << (MPV_CLIENT_API_VERSION >> 16) << "."
                              << (MPV_CLIENT_API_VERSION & 0xffff);
        return nullptr;
    }
    return &library;
}

} // namespace

const MpvLibrary *MpvLibrary::load()
{
    // Concurrent first callers wait for this one initialisation; a null result is kept too, so a
    // failed open is not retried.
    static const MpvLibrary *const library = open();
    return library;
}

const MpvLibrary &MpvLibrary::loaded()
{
    const MpvLibrary *library = load();
    Q_ASSERT(library);
    return *library;
}

} // namespace corvane::platform
