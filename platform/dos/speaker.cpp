// The PC speaker: a square wave through SDL audio when a display is shown and
// an audio device exists, the display's own bell where it has one, and
// silence otherwise. Every tone is logged with the time the machine delayed
// while it sounded, so tests can check what was heard.
#include "platform/dos/speaker.h"

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/speaker_log.h"

namespace {

// Tones kept in memory; a long run keeps counting in the log file only.
constexpr size_t kLogLimit = 4096;
constexpr int kAmplitude = 4000;  // of 32767: audible without being harsh

std::vector<ToneRecord> g_log;
bool g_sounding = false;
unsigned g_tone_hz = 0;
unsigned g_tone_ms = 0;

// SDL audio; the callback runs on SDL's audio thread and reads only these.
std::atomic<unsigned> g_audio_hz{0};
int g_sample_rate = 48000;
uint32_t g_phase = 0;  // audio thread only: position in the period, 1/2^32 units
SDL_AudioDeviceID g_audio = 0;
bool g_audio_tried = false;

// Where tones are heard (SetSpeakerOutput).
bool g_audible = false;
bool g_no_time = false;  // SetDelaysTakeNoTime
void (*g_bell)(unsigned hz, unsigned ms) = nullptr;

void FillAudio(void*, Uint8* stream, int length) {
  int16_t* samples = reinterpret_cast<int16_t*>(stream);
  int count = length / 2;
  unsigned hz = g_audio_hz.load(std::memory_order_relaxed);
  if (hz == 0) {
    for (int i = 0; i < count; ++i) samples[i] = 0;
    g_phase = 0;
    return;
  }
  uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / g_sample_rate);
  for (int i = 0; i < count; ++i) {
    samples[i] = (g_phase & 0x80000000u) ? -kAmplitude : kAmplitude;
    g_phase += step;
  }
}

// True when a sound server or a sound card is there to be opened. Without
// one SDL's tries print the sound library's complaints on standard error, so
// a machine without sound is not asked at all.
bool SoundLikely() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver != nullptr && driver[0] != '\0') return true;  // the user's choice
  const char* server = std::getenv("PULSE_SERVER");
  if (server != nullptr && server[0] != '\0') return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::string dir = runtime;
    if (access((dir + "/pulse/native").c_str(), F_OK) == 0) return true;
    if (access((dir + "/pipewire-0").c_str(), F_OK) == 0) return true;
  }
  bool card = false;
  if (DIR* snd = opendir("/dev/snd")) {
    while (dirent* entry = readdir(snd)) {
      if (std::strncmp(entry->d_name, "pcmC", 4) == 0) card = true;
    }
    closedir(snd);
  }
  return card;
}

void OpenAudio() {
  g_audio_tried = true;
  if (!SoundLikely()) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: stay silent
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 10 ms, so a 100 ms tone keeps its length
  want.callback = FillAudio;
  SDL_AudioSpec have{};
  g_audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (g_audio == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  g_sample_rate = have.freq > 0 ? have.freq : 48000;
  SDL_PauseAudioDevice(g_audio, 0);
}

// The sound of a tone, where there is any.
void StartSound(unsigned hz) {
  if (!g_audible) return;
  if (g_bell != nullptr) {
    g_bell(hz, 0);
    return;
  }
  if (!g_audio_tried) OpenAudio();
  if (g_audio != 0) g_audio_hz.store(hz, std::memory_order_relaxed);
}

void StopSound() { g_audio_hz.store(0, std::memory_order_relaxed); }

void RecordTone(unsigned hz, unsigned ms) {
  if (g_log.size() < kLogLimit) g_log.push_back({hz, ms});
  const char* path = std::getenv("TORMA_SPEAKER_LOG");
  if (path == nullptr || path[0] == '\0') return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%u %u\n", hz, ms);
    std::fclose(file);
  }
}

void EndTone() {
  if (!g_sounding) return;
  StopSound();
  g_sounding = false;
  RecordTone(g_tone_hz, g_tone_ms);
}

}  // namespace

void SpeakerOn(unsigned hz) {
  if (hz == 0) {  // no tone has frequency 0: the speaker goes quiet
    SpeakerOff();
    return;
  }
  if (g_sounding && hz == g_tone_hz) return;  // the same tone goes on
  EndTone();
  g_sounding = true;
  g_tone_hz = hz;
  g_tone_ms = 0;
  StartSound(hz);
}

void SpeakerOff() { EndTone(); }

void DelayMs(unsigned ms) {
  if (g_no_time) {
    ServiceForeground();
    if (g_sounding) g_tone_ms += ms;
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  ServiceForeground();
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    // Small steps keep the window answering while the delay stays exact.
    auto step = std::chrono::milliseconds(1);
    std::this_thread::sleep_for(deadline - now < step ? deadline - now : step);
    ServiceForeground();
  }
  if (g_sounding) g_tone_ms += ms;
}

void SetDelaysTakeNoTime(bool no_time) { g_no_time = no_time; }

void CloseSpeaker() {
  EndTone();
  if (g_audio != 0) {
    SDL_CloseAudioDevice(g_audio);
    g_audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  g_audio_tried = false;
}

void SetSpeakerOutput(bool audible, void (*bell)(unsigned hz, unsigned ms)) {
  g_audible = audible;
  g_bell = bell;
}

const std::vector<ToneRecord>& SpeakerLog() { return g_log; }

void ClearSpeakerLog() { g_log.clear(); }
