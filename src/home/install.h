#pragma once

#include "home/backgroundmedialayerstate.h"
#include "home/homepagestate.h"

#include <QUrl>

class QQmlEngine;

namespace corvane::platform {
struct PlayerBackends;
}

namespace corvane::home {

// The home page and background views, served as qrc by the Corvane.Home module.
inline QUrl homePageView() { return QUrl(QStringLiteral("qrc:/Corvane/Home/qml/HomePage.qml")); }
inline QUrl backgroundLayerView() { return QUrl(QStringLiteral("qrc:/Corvane/Home/qml/BackgroundMediaLayer.qml")); }

// The home subsystem's part of the composition root: the media hosts of the background catalogue.
// The background state itself is made by the start-up, which offers it (HomeBackgroundOffer).
// The views need corvane_homeplugin, imported with
// Q_IMPORT_QML_PLUGIN(Corvane_HomePlugin), and their tables attached to the engine (attachViews).
void install();

// The home page made by this engine opens the other subsystems' screens through these.
void attachViews(QQmlEngine &engine, HomeScreens screens);

// The background layers made by this engine play their video through this back-end.
void attachBackgroundVideo(QQmlEngine &engine, BackgroundVideo video);

// The background video on the program's video players (which outlive every layer): a layer asks
// them for a player at the moment one is needed.
BackgroundVideo backgroundVideoOn(const platform::PlayerBackends &players);

} // namespace corvane::home
