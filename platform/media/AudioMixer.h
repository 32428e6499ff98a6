#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/AudioBuffer.h"

namespace platform {

// One sound being played: the mixer holds it weakly, so a voice whose player is gone falls silent.
struct AudioVoice {
    std::shared_ptr<const AudioBuffer> buffer;
    std::size_t cursorFrame { 0 };
    int loopsRemaining { 0 };  // -1: endless
    float volume { 1 };
    bool active { false };
    // The sound is still being decoded: the buffer is none at first, then only the start of the
    // sound; at its end the voice waits in silence, where it stands, for the whole buffer.
    bool awaitingRest { false };
};

// Mixes every active voice into the audio device (SDL2), opened on a global queue when the first sound
// starts (the sound is heard once it is open). With no device (headless runs, machines without a sound
// card or server) it opens nothing, says so in one line of the platform log, and the players keep their
// timing and state with a silent output.
class AudioMixer {
public:
    static AudioMixer& shared();

    // From now on no device is opened (a headless run): sounds play silently.
    void playSilently() { m_silent = true; }

    void start(const std::shared_ptr<AudioVoice>& voice);
    // Changes to a voice's fields are made under this lock, so the device thread sees them whole.
    std::mutex& mutex() { return m_mutex; }

    // Mixes `frames` stereo frames into `out` (used by the device callback; public for tests).
    void mix(float* out, std::size_t frames);

private:
    AudioMixer();
    void openDeviceIfNeeded();
    void openDevice();

    std::mutex m_mutex;
    std::vector<std::weak_ptr<AudioVoice>> m_voices;
    std::uint32_t m_device { 0 };  // the global queue's, once it opens the device
    std::atomic<bool> m_triedDevice { false };
    std::atomic<bool> m_silent { false };
};

}  // namespace platform
