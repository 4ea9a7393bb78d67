// Audio-engine state. The game plays nothing; it sets the two volumes and
// pauses and resumes music with the application, and that state is kept here.
#pragma once

namespace engine {

class AudioEngine {
public:
    void setMusicVolume(float v) { m_musicVolume = v; }
    void setEffectsVolume(float v) { m_effectsVolume = v; }
    float musicVolume() const { return m_musicVolume; }
    float effectsVolume() const { return m_effectsVolume; }
    void pauseMusic() { m_musicPaused = true; }
    void resumeMusic() { m_musicPaused = false; }
    void pauseAllEffects() { m_effectsPaused = true; }
    void resumeAllEffects() { m_effectsPaused = false; }
    bool isMusicPaused() const { return m_musicPaused; }
    bool areEffectsPaused() const { return m_effectsPaused; }
    void end() { m_ended = true; }
    bool isEnded() const { return m_ended; }

private:
    float m_musicVolume = 1.f, m_effectsVolume = 1.f;
    bool m_musicPaused = false, m_effectsPaused = false, m_ended = false;
};

}  // namespace engine
