#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::uikit {

// The logo mark's geometry: the sphere's radius in its square and the halo around it (h is the
// halo animation's value, 0..1).
namespace OsselLogoGeometry {
inline double sphereRadius(double side) { return 0.42 * side; }
inline double haloScale(bool animate, double h) { return animate ? 1.18 + 0.1 * h : 1.04; }
inline double haloAlpha(bool animate, double h) { return animate ? 0.3 + 0.18 * h : 0.14; }
} // namespace OsselLogoGeometry

// QML face of the geometry for OsselLogo.qml.
class OsselLogoGeometryQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OsselLogoGeometry)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double sphereRadius(double side) const { return OsselLogoGeometry::sphereRadius(side); }
    Q_INVOKABLE double haloScale(bool animate, double h) const { return OsselLogoGeometry::haloScale(animate, h); }
    Q_INVOKABLE double haloAlpha(bool animate, double h) const { return OsselLogoGeometry::haloAlpha(animate, h); }
};

} // namespace corvane::uikit
