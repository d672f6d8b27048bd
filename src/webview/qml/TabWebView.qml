pragma ComponentBehavior: Bound
import QtQuick
import QtWebEngine
import Corvane.Webview

// One tab's web view. Everything it does comes from its controller and goes back to it. The input
// area around it tells the gesture tracker which presses reached this view.
WebInputArea {
    id: root

    // The controller may announce new scripts while this view is being torn down (a tab closing or
    // leaving the window): there is nothing to install them in then.
    function installScripts() {
        if (!view)
            return
        view.userScripts.clear()
        for (let i = 0; i < root.controller.scriptCount(); ++i)
            view.userScripts.insert(root.controller.scriptAt(i))
    }

    WebEngineView {
        id: view
        anchors.fill: parent
        // A window an opener made is drawn once a page of its own has loaded in it.
        visible: root.controller.showsPage
        profile: root.controller.profile
        webChannel: root.controller.channel
        webChannelWorld: root.controller.channelWorld
        backgroundColor: root.controller.backgroundColor
        settings.javascriptEnabled: root.controller.javaScriptEnabled
        settings.autoLoadImages: root.controller.autoLoadImages
        // A site's icon is asked for once, by the program's icon cache, which the views show; the
        // engine fetches none of its own.
        settings.autoLoadIconsForPage: false
        settings.touchIconsEnabled: false
        // Saved pages and other local files must not read other files or reach the network.
        settings.localContentCanAccessFileUrls: false
        settings.localContentCanAccessRemoteUrls: false
        // Mixed content: https pages run scripts and frames from http addresses only when allowed.
        settings.allowRunningInsecureContent: root.controller.insecureContentAllowed
        // Links for other programs reach the navigation handler only on the user's action, except
        // from the app's scanner page, whose result link the handler takes itself.
        settings.unknownUrlSchemePolicy: root.controller.passesOtherProgramLinks
                                         ? WebEngineSettings.AllowAllUnknownUrlSchemes
                                         : WebEngineSettings.AllowUnknownUrlSchemesFromUserInteraction

        onNavigationRequested: function(request) {
            if (!root.controller.handleNavigationRequest(request.url, request.isMainFrame, request.navigationType))
                request.reject()
        }
        onLoadingChanged: function(info) {
            root.controller.handleLoadingChanged(info.url, info.status, info.errorCode, info.errorString,
                                                 info.errorDomain, info.isErrorPage)
        }
        onLoadProgressChanged: root.controller.handleLoadProgress(view.loadProgress)
        onUrlChanged: root.controller.handleUrlChanged(view.url)
        onTitleChanged: root.controller.handleTitleChanged(view.title)
        onCanGoBackChanged: root.controller.handleHistoryChanged(view.canGoBack, view.canGoForward)
        onCanGoForwardChanged: root.controller.handleHistoryChanged(view.canGoBack, view.canGoForward)
        onJavaScriptConsoleMessage: function(level, message, lineNumber, sourceID) {
            root.controller.handleConsoleMessage(level, message)
        }
        onNewWindowRequested: function(request) {
            root.controller.handleNewWindowRequested(request)
        }
        onWindowCloseRequested: root.controller.handleWindowCloseRequested()
        onRenderProcessTerminated: function(terminationStatus, exitCode) {
            if (terminationStatus !== WebEngineView.NormalTerminationStatus)
                root.controller.handleRenderProcessEnded()
        }
        onPrintRequested: root.controller.handlePrintRequested()
        // A chooser the app answered for this page takes its files; any other asks the user.
        onFileDialogRequested: function(request) {
            const files = root.controller.takeFileChooserAnswer(view.url)
            if (files.length > 0) {
                request.accepted = true
                request.dialogAccept(files)
            }
        }
        onPdfPrintingFinished: function(filePath, success) { root.controller.handlePdfPrintingFinished(filePath, success) }
        onFeaturePermissionRequested: function(securityOrigin, feature) {
            root.controller.handleFeaturePermissionRequested(securityOrigin, root.featureOf(feature))
        }
    }

    // The engine's features by our names, and back.
    function featureOf(feature) {
        switch (feature) {
        case WebEngineView.Notifications: return WebView.Notifications
        case WebEngineView.Geolocation: return WebView.Geolocation
        case WebEngineView.MediaAudioCapture: return WebView.Microphone
        case WebEngineView.MediaVideoCapture: return WebView.Camera
        case WebEngineView.MediaAudioVideoCapture: return WebView.CameraAndMicrophone
        }
        return WebView.Other
    }
    function engineFeature(feature) {
        switch (feature) {
        case WebView.Notifications: return WebEngineView.Notifications
        case WebView.Geolocation: return WebEngineView.Geolocation
        case WebView.Microphone: return WebEngineView.MediaAudioCapture
        case WebView.Camera: return WebEngineView.MediaVideoCapture
        case WebView.CameraAndMicrophone: return WebEngineView.MediaAudioVideoCapture
        }
        return -1
    }

    Connections {
        target: root.controller
        function onLoadRequested(url) { view.url = url }
        function onHtmlRequested(html, baseUrl) { view.loadHtml(html, baseUrl) }
        function onBackRequested() { view.goBack() }
        function onForwardRequested() { view.goForward() }
        function onReloadRequested() { view.reload() }
        function onStopRequested() { view.stop() }
        function onPdfPrintRequested(filePath) { view.printToPdf(filePath) }
        function onSavePageRequested() { view.triggerWebAction(WebEngineView.SavePage) }
        function onEditActionRequested(action) {
            const actions = { "Undo": WebEngineView.Undo, "Redo": WebEngineView.Redo, "Cut": WebEngineView.Cut,
                              "Copy": WebEngineView.Copy, "Paste": WebEngineView.Paste,
                              "SelectAll": WebEngineView.SelectAll }
            if (actions[action] !== undefined)
                view.triggerWebAction(actions[action])
        }
        function onUserScriptsChanged() { root.installScripts() }
        function onEngineFeatureAnswered(origin, feature, granted) {
            const engineFeature = root.engineFeature(feature)
            if (engineFeature >= 0)
                view.grantFeaturePermission(origin, engineFeature, granted)
        }
        function onScriptRunRequested(requestId, script, worldId) {
            view.runJavaScript(script, worldId, function(result) {
                root.controller.handleScriptResult(requestId, result)
            })
        }
    }

    Component.onCompleted: {
        installScripts()
        // A window an opener asked for is taken over before anything loads here.
        const window = root.controller.takeNewWindow()
        if (window)
            window.openIn(view)
        root.controller.attachView(view)
    }
    // A controller that went first has nothing left to detach.
    Component.onDestruction: {
        if (root.controller)
            root.controller.detachView()
    }
}
