#pragma once

namespace quorvel {

// Every key the framework uses in the standard user-defaults store, spelled exactly as stored (the
// misspelling of "QVKZ_Type_multipe" included: stores written by earlier versions use it).
struct QuorvelStorageKeys {
    // Data: the application record as pretty-printed JSON text.
    static constexpr const char* validAppKey = "QVKZ_VALIDAPPKEY";
    // String of report-kind digits.
    static constexpr const char* typeMultiple = "QVKZ_Type_multipe";
    // Property-list dictionary: the crash report waiting for upload.
    static constexpr const char* crashFlag = "QVKZ_CRASHFLAG";
    // String: identifier of the open usage session.
    static constexpr const char* sessionId = "QVKZ_SessionId";
    // Bool: the framework's log output is switched on.
    static constexpr const char* logEnabled = "QVKZ_LogEnabled";
    // Bool: the host wants the first-run tutorial overlay.
    static constexpr const char* showTutorial = "QVKZ_ShowTutorial";
    // Bool: the host's setting for crash reports from the simulator (written, never read).
    static constexpr const char* allowBugCrashSimulator = "QVKZ_AllowBugCrashSimulator";
    // Bool: the tutorial overlay has been shown once.
    static constexpr const char* appInstall = "QVKZ_AppInstall";
    // String: class name of the last view controller asked whether it can become first responder.
    static constexpr const char* lastOpenedViewController = "QVKZ_LASTOPENEDVIEWCONTROLLER";
    // Data: JSON number of the chosen interface language's raw value.
    static constexpr const char* language = "QUORVEL-LANGUAGE";
    // Bool: a user screenshot opens the report flow.
    static constexpr const char* screenCapture = "QUORVEL-SCREENCAPTURE";
    // Bool: a shake opens the report flow.
    static constexpr const char* shakeDeviceCaptureScreen = "QUORVEL-SHAKEDEVICE-CAPTURESCREEN";
    // Bool: a screen recording started from the annotate screen is under way.
    static constexpr const char* screenRecordingOn = "QUORVEL-SCREEN-RECORDING-ON";
    // Data: JSON number of the moment recording started (seconds since 2001-01-01 UTC).
    static constexpr const char* recordingTime = "QUORVEL-RECORDING-TIME";
    // String: the HTTP client's User-Agent text.
    static constexpr const char* userAgent = "UserAgent";

    QuorvelStorageKeys() = delete;
};

}  // namespace quorvel
