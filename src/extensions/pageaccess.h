/*
 * Casts the views a browser page holds down to the concrete runtime, installs and popup types, for
 * code that needs more than the page's interfaces offer. Every lookup ends in an overload taking a
 * page reference, where qobject_cast gives null when the view is null or of another type, so the
 * result can be null. The pointer and unique_ptr overloads dereference first and need a page that
 * exists.
 */
#pragma once

#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionpopup.h"
#include "extensions/runtime/extensionruntime.h"
#include "extensions/pageextensioninstalls.h"

#include <memory>

namespace corvane::extensions {

// A browser page's extension runtime, its installs and the popup shown over it, as their own
// types: the page knows them only through the interfaces of browser/pageextensions.h.
inline ExtensionRuntime *extensionRuntimeOf(const browser::PlatformBrowserPageState &page)
{
    return qobject_cast<ExtensionRuntime *>(page.extensionRuntimeView());
}
inline ExtensionRuntime *extensionRuntimeOf(const browser::PlatformBrowserPageState *page) { return extensionRuntimeOf(*page); }
inline PageExtensionInstalls *extensionInstallsOf(const browser::PlatformBrowserPageState &page)
{
    return qobject_cast<PageExtensionInstalls *>(page.extensionInstallsView());
}
inline PageExtensionInstalls *extensionInstallsOf(const browser::PlatformBrowserPageState *page) { return extensionInstallsOf(*page); }
inline ExtensionPopup *extensionPopupOf(const browser::PlatformBrowserPageState &page)
{
    return qobject_cast<ExtensionPopup *>(page.extensionPopupView());
}
inline ExtensionPopup *extensionPopupOf(const browser::PlatformBrowserPageState *page) { return extensionPopupOf(*page); }

// Page may be a class derived from PlatformBrowserPageState: the dereferenced object then binds to
// the plain reference overload above.
template <class Page>
ExtensionRuntime *extensionRuntimeOf(const std::unique_ptr<Page> &page)
{
    return extensionRuntimeOf(*page);
}
template <class Page>
PageExtensionInstalls *extensionInstallsOf(const std::unique_ptr<Page> &page)
{
    return extensionInstallsOf(*page);
}
template <class Page>
ExtensionPopup *extensionPopupOf(const std::unique_ptr<Page> &page)
{
    return extensionPopupOf(*page);
}

} // namespace corvane::extensions
