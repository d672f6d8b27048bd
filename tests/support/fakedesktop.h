#pragma once

#include "platform/desktoplayers.h"
#include "platform/filepicker.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The desktop's layers of a test: fakes that record what a screen asks of them, handed as the
// composition root hands the real ones (to the states it makes, and as its views' engine's table).
struct FakeDesktop {
    platform::FakeFilePicker filePicker;

    platform::DesktopLayers layers() { return {.filePicker = filePicker}; }
    void attachTo(QQmlEngine &engine) { uikit::attachTable(engine, layers()); }
};

// The layers of a test that follows none of them: a picker that cancels.
inline FakeDesktop &quietDesktop()
{
    static FakeDesktop desktop;
    return desktop;
}

} // namespace corvane::testsupport
