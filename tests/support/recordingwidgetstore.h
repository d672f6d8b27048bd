#pragma once

#include "audio/widgetaudiosyncservice.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

namespace corvane::testsupport {

// A home widget store that keeps what it is told, for tests that read what the audio widget was sent.
class RecordingWidgetStore : public audio::IHomeWidgetStore {
public:
    QCoro::Task<bool> saveWidgetData(QString key, QVariant value) override
    {
        saved.insert(key, value);
        co_return true;
    }
    QVariantMap saved;
};

} // namespace corvane::testsupport
