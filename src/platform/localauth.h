#pragma once

#include <QCoroTask>
#include <QString>

namespace corvane::platform {

// The platform's local authentication (Windows Hello there; not offered here).
class LocalAuth {
public:
    enum class Outcome { Success,
                         Refused,
                         Error };
    virtual ~LocalAuth() = default;
    virtual QCoro::Task<bool> isSupported() = 0;
    virtual QCoro::Task<Outcome> authenticate(QString reason) = 0;
};

} // namespace corvane::platform
