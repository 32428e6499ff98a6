#include "platform/media/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/host/SdlSubsystems.h"
#include "platform/media/AudioOutputProbe.h"

namespace platform {

namespace {

void deviceCallback(void* context, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(context);
    std::memset(stream, 0, static_cast<std::size_t>(length));
    // The device thread is a C callback: nothing may escape it.
    try {
        mixer->mix(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(length) / (sizeof(float) * AudioBuffer::kChannels));
    } catch (...) {
    }
}

}  // namespace

AudioMixer& AudioMixer::shared() {
    // Never destroyed: the device thread may still call in while the process exits.
    static AudioMixer* mixer = new AudioMixer;  // NOLINT(cppcoreguidelines-owning-memory)
    return *mixer;
}

AudioMixer::AudioMixer() = default;

void AudioMixer::openDeviceIfNeeded() {
    if (m_triedDevice.exchange(true)) {
        return;
    }
    if (m_silent) {
        log::line("Audio: running headless; sounds play silently.");
        return;
    }
    // Opened on a global queue: the sound library's start (and a sound server's answer) would hold up
    // the thread that plays the first sound, usually the main thread while the application launches,
    // and the video system may be starting beside it. The voice is mixed from the device's first
    // callback on.
    DispatchQueue::global()->async([this] { openDevice(); });
}

void AudioMixer::openDevice() {
    // Asked first, so that a machine without sound never sees the audio library's probing errors.
    if (!AudioOutputProbe::hasOutput(AudioOutputProbe::processEnvironment())) {
        log::line("Audio: no sound card or sound server found; sounds play silently.");
        return;
    }
    if (std::string reason; !SdlSubsystems::start(SDL_INIT_AUDIO, reason)) {
        log::linef("Audio: %s; sounds play silently.", reason.c_str());
        return;
    }
    SDL_AudioSpec wanted {};
    wanted.freq = AudioBuffer::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioBuffer::kChannels;
    wanted.samples = 1024;
    wanted.callback = deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device != 0) {
        SDL_PauseAudioDevice(m_device, 0);
    } else {
        log::linef("Audio: the sound device could not be opened (%s); sounds play silently.", SDL_GetError());
        SdlSubsystems::stop(SDL_INIT_AUDIO);
    }
}

void AudioMixer::start(const std::shared_ptr<AudioVoice>& voice) {
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_voices, [&](const std::weak_ptr<AudioVoice>& v) {
            auto strong = v.lock();
            return !strong || strong == voice;
        });
        m_voices.push_back(voice);
    }
    // Opened outside the lock: the device callback takes the same lock.
    openDeviceIfNeeded();
}

void AudioMixer::mix(float* out, std::size_t frames) {
    std::lock_guard lock(m_mutex);
    for (auto& weak : m_voices) {
        auto voice = weak.lock();
        if (!voice || !voice->active || !voice->buffer) {
            continue;
        }
        const auto& samples = voice->buffer->samples;
        std::size_t total = voice->buffer->frameCount();
        for (std::size_t i = 0; i < frames && voice->active; ++i) {
            if (voice->cursorFrame >= total) {
                if (voice->awaitingRest) {
                    break;
                }
                if (voice->loopsRemaining == 0) {
                    voice->active = false;
                    break;
                }
                if (voice->loopsRemaining > 0) {
                    --voice->loopsRemaining;
                }
                voice->cursorFrame = 0;
            }
            out[i * 2] += samples[voice->cursorFrame * 2] * voice->volume;
            out[i * 2 + 1] += samples[voice->cursorFrame * 2 + 1] * voice->volume;
            ++voice->cursorFrame;
        }
    }
    for (std::size_t i = 0; i < frames * 2; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

}  // namespace platform
