#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace corvane::webview {

// The two browser preferences the privacy script depends on besides the fingerprint switch.
struct PrivacyPrefs {
    bool doNotTrack = false;
    bool blockNotificationPrompts = false;
};

// Builds the privacy page script from up to three pieces (fingerprint noise, quiet notification
// prompts, the Global Privacy Control signal), each behind its own switch. The web view host runs it
// at document creation in every page that may take enhancements, and owns the one it uses.
class PrivacyScriptsService {
public:
    using PrefsSource = std::function<PrivacyPrefs()>;

    // The preferences come from source.
    explicit PrivacyScriptsService(PrefsSource source)
        : m_source(std::move(source))
    {
    }
    // The two preferences as the browser preferences record holds them.
    static PrefsSource browserPrefsRecord();

    // Where the preferences come from from now on.
    void setPrefsSource(PrefsSource source) { m_source = std::move(source); }

    // The script, or an empty text when no piece is switched on.
    QCoro::Task<QString> buildEarlyScript();
    static bool readGPCPref(const PrivacyPrefs &prefs) { return prefs.doNotTrack; }
    static bool readQuietPromptsPref(const PrivacyPrefs &prefs) { return prefs.blockNotificationPrompts; }
    // Whether the last build contained the fingerprint noise.
    bool fingerprintNoiseIncluded() const { return m_fingerprintNoiseIncluded; }

    // The pieces, each an immediately called function that swallows its own errors.
    static QString fingerprintNoisePiece();
    static QString quietPromptsPiece();
    static QString privacySignalPiece();

private:
    PrefsSource m_source;
    bool m_fingerprintNoiseIncluded = false;
};

} // namespace corvane::webview
