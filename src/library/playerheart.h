#pragma once

#include "audio/librarytrack.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::library {

class LibraryService;

// The player screen's heart: whether what plays is among the library's favourites, and the tap
// that hearts it or takes the heart off. An online track is hearted as its track, a local file by
// its path, and nothing under an empty path. The library is the screen's; the screen calls load
// when what plays changes and when the library does (a stored library read on a worker arrives
// after the screen opens).
class PlayerHeart : public QObject {
    Q_OBJECT
public:
    // What the heart asks of its screen.
    struct Screen {
        // The library the screen's engine shows.
        std::function<LibraryService &()> library;
        std::function<bool()> shown;
        // The online track that plays, if one does; else the local path of what plays ("" for none).
        std::function<std::optional<audio::LibraryTrack>()> onlineTrack;
        std::function<QString()> playablePath;
    };
    explicit PlayerHeart(Screen screen, QObject *parent = nullptr);

    bool isFavourite() const { return m_favourite; }
    // Reads the heart again for what plays now (nothing while the screen is hidden).
    void load();
    void toggle();

signals:
    void changed();

private:
    void set(bool favourite);

    Screen m_screen;
    bool m_favourite = false;
};

} // namespace corvane::library
