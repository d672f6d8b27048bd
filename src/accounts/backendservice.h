#pragma once

#include <QObject>

namespace corvane::accounts {

// The shared handle of the product's backend: the bootstrap makes one, owns it and offers it to
// every screen for the whole run. It holds no address: those are settings of the download engine
// and of the failure reports.
class BackendService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace corvane::accounts
