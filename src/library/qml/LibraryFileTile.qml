pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Library

// The tile of one local file of the library page's lists, bound to the page's state.
LibraryTrackTile {
    id: fileTile
    required property string modelData
    required property int index
    required property AudioLibraryPageState library
    signal deleteAsked(string path)
    objectName: "libraryFileTile"

    artFile: fileTile.modelData
    // The tags' title once read, the file name's before.
    title: fileTile.artwork.metadataRead ? fileTile.artwork.title : fileTile.library.fallbackTitle(fileTile.modelData)
    subtitle: fileTile.artwork.artist
    current: fileTile.library.isCurrentFile(fileTile.modelData, fileTile.library.playingRevision)
    playbackActive: fileTile.library.playbackActive
    favourite: fileTile.library.isFavouritePath(fileTile.modelData, fileTile.library.favourites.length)
    canDelete: true
    onClicked: fileTile.library.openPlayer(fileTile.index)
    onPlayNext: fileTile.library.playNextFile(fileTile.modelData)
    onAddToQueue: fileTile.library.addFileToQueue(fileTile.modelData)
    onDeleteRequested: fileTile.deleteAsked(fileTile.modelData)
    onFavouriteToggled: fileTile.library.toggleFavouritePath(fileTile.modelData)
}
