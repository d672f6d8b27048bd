#pragma once

#include "home/homepagestate.h"

#include <QUrl>

namespace corvane::home {

// The home page and background views, served as qrc by the Corvane.Home module.
inline QUrl homePageView() { return QUrl(QStringLiteral("qrc:/Corvane/Home/qml/HomePage.qml")); }
inline QUrl backgroundLayerView() { return QUrl(QStringLiteral("qrc:/Corvane/Home/qml/BackgroundMediaLayer.qml")); }

struct InstallServices {
    // The screens of other subsystems the home page opens.
    HomeScreens screens;
};

// The home subsystem's part of the composition root: the media hosts of the background catalogue,
// the screens the home page opens, and the background video's player. The background state itself
// is made by the bootstrap state (Holders.homeBackground). The views need corvane_homeplugin,
// imported with Q_IMPORT_QML_PLUGIN(Corvane_HomePlugin).
void install(InstallServices services);

// The background video plays on the platform's video back-end (registered by the start-up sequence):
// the layers' player factory asks it for a player at the moment one is needed.
void installBackgroundVideo();

} // namespace corvane::home
