/*
 * Defines the audio log categories, which by default let info and above through, not debug.
 */
#include "audio/logging.h"
Q_LOGGING_CATEGORY(lcAudio, "corvane.audio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudioArtwork, "corvane.audio.artwork", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudioLyrics, "corvane.audio.lyrics", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudioUrls, "corvane.audio.urls", QtInfoMsg)
