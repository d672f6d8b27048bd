pragma ComponentBehavior: Bound
import QtQuick

// A text placeholder of the illustrations: a bar with fully rounded ends.
Rectangle {
    radius: height / 2
}
