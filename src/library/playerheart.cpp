/*
 * Holds the favourite flag of what a player screen plays, reading it from the library in load()
 * and changing it there in toggle(). The screen's callbacks are asked anew on each call, so all of
 * them must be set.
 */
#include "library/playerheart.h"

#include "library/libraryservice.h"

namespace corvane::library {

PlayerHeart::PlayerHeart(Screen screen, QObject *parent)
    : QObject(parent)
    , m_screen(std::move(screen))
{
}

void PlayerHeart::load()
{
    if (!m_screen.shown())
        return;
    LibraryService &library = m_screen.library();
    library.initialize();
    const std::optional<audio::LibraryTrack> online = m_screen.onlineTrack();
    set(online ? library.isFavourite(*online) : library.isFavouritePath(m_screen.playablePath()));
}

void PlayerHeart::toggle()
{
    LibraryService &library = m_screen.library();
    bool favourite = m_favourite;
    if (const std::optional<audio::LibraryTrack> online = m_screen.onlineTrack())
        favourite = library.toggleFavourite(*online);
    else if (const QString path = m_screen.playablePath(); !path.isEmpty())
        favourite = library.toggleFavouritePath(path);
    // A hidden screen still changes the library, but the flag here stays as it was until load()
    // runs while shown.
    if (m_screen.shown())
        set(favourite);
}

void PlayerHeart::set(bool favourite)
{
    if (favourite == m_favourite)
        return;
    m_favourite = favourite;
    emit changed();
}

} // namespace corvane::library
