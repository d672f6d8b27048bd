#pragma once

#include "settings/neighbours.h"

#include <QCoroTask>

namespace corvane::accountstest {

// The sensitive-action check as a test sets it: it passes while pass is on and counts how often
// it was asked.
struct FakeSensitiveCheck : settings::SensitiveCheck {
    bool pass = false;
    int asked = 0;
    QCoro::Task<bool> authenticate(QString) override
    {
        ++asked;
        co_return pass;
    }
};

} // namespace corvane::accountstest
