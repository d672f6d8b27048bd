#pragma once

#include "webview/webprofiles.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

// Web-engine suites need the scheme registered and the engine prepared before the application object.
#define CORVANE_WEBENGINE_TEST_MAIN(TestObject)           \
    int main(int argc, char *argv[])                      \
    {                                                     \
        corvane::webview::WebProfiles::registerSchemes(); \
        corvane::webview::WebProfiles::prepareEngine();   \
        QGuiApplication app(argc, argv);                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);          \
        QStandardPaths::setTestModeEnabled(true);         \
        TestObject tc;                                    \
        QTEST_SET_MAIN_SOURCE_PATH                        \
        return QTest::qExec(&tc, argc, argv);             \
    }
