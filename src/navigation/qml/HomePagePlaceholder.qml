pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// Page 0 of the main navigation until the home page is built.
Page {
    objectName: "homePage"
    background: null
}
