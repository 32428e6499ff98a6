#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/media/AudioBuffer.h"
#include "platform/media/AudioMixer.h"

namespace platform {

// A player of one sound file, as the platform's audio player: created on a file URL (none when the file
// is missing or cannot be decoded), a number of loops (-1 endless), prepare, play, stop, volume.
//
// Whether it plays and where it stands follow the main run loop's clock, so they are real in the
// program and virtual in tests; the sound itself goes to the audio device when there is one. A player
// that is destroyed falls silent, so replacing a player ends its sound.
//
// Creating a player decodes a sound of up to a second (an effect) whole on the calling thread, so it
// is ready at once. A longer sound (music) is decoded on a global queue, so that creating the player
// does not wait for it: the voice stays silent where it stands until the first second is decoded, then
// sounds while the rest is decoded, and should it reach the end of what is decoded, it waits there in
// silence until the rest arrives. Its timing does not wait: it follows the clock from play().
// The rest is decoded at the lowest priority, so that it yields to whatever else runs; duration() needs
// the whole sound, and a caller asking before it is decoded decodes what is left itself. A long file that
// opens but gives no samples makes a player that stays silent, of duration 0.
class AudioPlayer {
public:
    static std::shared_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path,
                                                                 std::string* error = nullptr);

    const std::string& path() const { return m_path; }
    double duration() const { return whole().duration(); }

    void setNumberOfLoops(int loops) { m_numberOfLoops = loops; }
    int numberOfLoops() const { return m_numberOfLoops; }
    void setVolume(float volume);
    float volume() const { return m_volume; }

    bool prepareToPlay();
    bool play();
    // Pauses and keeps the position, as the platform's stop does.
    void stop();
    bool isPlaying() const;
    double currentTime() const;
    void setCurrentTime(double seconds);

    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

private:
    AudioPlayer(std::string path, std::shared_future<std::shared_ptr<const AudioBuffer>> decoded);
    // Position in the whole run (all loops), from the clock.
    double elapsedSincePlay() const;
    double playLength() const;
    // The whole sound, decoded first on the calling thread if it is not yet.
    const AudioBuffer& whole() const;
    // Whether the sound is decoded and gave no samples (known without waiting for the decode).
    bool decodedEmpty() const;

    std::string m_path;
    std::shared_future<std::shared_ptr<const AudioBuffer>> m_decoded;  // the whole sound
    std::function<void()> m_finishDecode;  // long sounds: decodes what is left on the calling thread
    std::shared_ptr<AudioVoice> m_voice;
    int m_numberOfLoops { 0 };
    float m_volume { 1 };
    bool m_playing { false };
    double m_playStartedAt { 0 };   // run-loop time of play()
    double m_positionAtPlay { 0 };  // seconds into the sound when play() was called
};

}  // namespace platform
