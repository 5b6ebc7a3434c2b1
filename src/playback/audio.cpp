#include "playback/audio.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "playback/mixer_api.h"
#include "playback/sound_events.h"
#include "playback/volume.h"

namespace velmo::player {

namespace {

// The audio library's state. Never destroyed: the audio callback may run
// until the very end of the process.
struct Engine {
  // The one audio mutex: every call into SDL_mixer is made under it.
  std::mutex mutex;

  // The audio subsystem runs. Under `mutex`.
  bool subsystem_started = false;

  // Only open_output sets these, once, under `mutex`, before it installs
  // the hook; anyone else locks `mutex` before reading them, except the
  // hook, which reads `silence` and `spec` only after its installation.
  const MixerApi* mixer = nullptr;
  OutputSpec spec;
  std::uint8_t silence = 0;

  // Set (release) once `mixer` is; read without the lock.
  std::atomic<bool> open{false};

  // The track the hook plays, null when halted. Only start_stream,
  // silence_if_current and halt_sound
  // change it, under `mutex` and together with the hook's argument
  // (Mix_HookMusic takes SDL_mixer's audio lock, so the audio callback is
  // then done with the stream it played); anyone else locks `mutex` before
  // reading it. The audio callback sees only the hook's argument.
  std::shared_ptr<Mp3Stream> current;
  // The choice `current` plays for; changed with it.
  std::uint64_t current_choice = 0;

  // Only start_stream, pause_sound and resume_sound change it, under `mutex`; the audio
  // callback reads it without a lock (a pause may start a callback late).
  std::atomic<bool> paused{false};

  // What the listener asked for last, for the next stream to start in: a
  // pause or a stop that came before its first byte holds. Set by
  // want_to_hear_next, pause_sound and resume_sound; read under `mutex` by
  // start_stream.
  std::atomic<bool> start_paused{false};

  // The gain the listener asked for last: only set_output_volume stores
  // it; the audio callback loads it once a call.
  std::atomic<float> gain{1.0f};
  // The gain the last callback ended at: the audio callback's alone, once
  // open_output has set it before installing the hook.
  float heard_gain = 1.0f;

  SoundEvents events;
};

Engine& engine() {
  static Engine* instance = new Engine;
  return *instance;
}

// On the audio callback: the listener's volume, reached across this call
// from where the last one ended. The output's samples are always 16-bit:
// open_output asks for them, and Mix_OpenAudio never changes the format.
void apply_volume(Engine& e, Uint8* out, int length) {
  const float gain = e.gain.load(std::memory_order_relaxed);
  const float from = std::exchange(e.heard_gain, gain);
  if (from == 1.0f && gain == 1.0f) return;  // full volume: the sound as decoded
  const auto frame_bytes = static_cast<std::size_t>(e.spec.channels) * sizeof(std::int16_t);
  scale_samples(reinterpret_cast<std::int16_t*>(out), static_cast<std::size_t>(length) / frame_bytes,
                e.spec.channels, from, gain);
}

// The music hook, on SDL's audio thread under SDL_mixer's audio lock.
void SDLCALL play_current(void* stream, Uint8* out, int length) {
  Engine& e = engine();
  if (stream == nullptr || e.paused.load(std::memory_order_relaxed)) {
    std::memset(out, e.silence, static_cast<std::size_t>(length));
    e.heard_gain = e.gain.load(std::memory_order_relaxed);  // silence needs no ramp
    return;
  }
  const bool ended = static_cast<Mp3Stream*>(stream)->fill(out, static_cast<std::size_t>(length));
  apply_volume(e, out, length);
  if (ended) e.events.announce_soon();
}

SoundState state_locked(const Engine& e) {
  if (e.current == nullptr || e.current->ended()) return SoundState::stopped;
  return e.paused.load() ? SoundState::paused : SoundState::playing;
}

// Runs `change(engine, retired)` under the audio mutex; the stream it retires
// is released after the lock, and the listener hears of a change of state.
template <typename Change>
void change_sound(Change&& change) {
  Engine& e = engine();
  std::shared_ptr<Mp3Stream> retired;
  SoundState before;
  SoundState after;
  {
    std::lock_guard lock(e.mutex);
    before = state_locked(e);
    change(e, retired);
    after = state_locked(e);
  }
  retired.reset();  // closing its file and freeing its decoder need no lock
  if (before != after) e.events.announce();
}

std::runtime_error sdl_failure(const MixerApi& api, const std::string& what) {
  return std::runtime_error(what + ": " + api.get_error());
}

void start_subsystem_locked(Engine& e) {
  if (e.subsystem_started) return;
  const MixerApi& api = mixer_api();
  if (api.init_subsystem(SDL_INIT_AUDIO) != 0) throw sdl_failure(api, "cannot start the audio subsystem");
  e.subsystem_started = true;
}

}  // namespace

void load_audio() {
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  start_subsystem_locked(e);
}

void open_output() {
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  if (e.mixer != nullptr) return;
  start_subsystem_locked(e);
  const MixerApi& api = mixer_api();
  // 1024 frames a callback: whatever changes the sound (a new track, a
  // pause) is heard within 23 ms, where 2048 would take up to 46.
  if (api.open_audio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) != 0) {
    const std::runtime_error failure = sdl_failure(api, "cannot open the audio output");
    // The next attempt starts the subsystem afresh: a device may have come.
    api.quit_subsystem(SDL_INIT_AUDIO);
    e.subsystem_started = false;
    throw failure;
  }
  int channels = 0;
  api.query_spec(&e.spec.rate, &e.spec.format, &channels);
  e.spec.channels = channels;
  e.silence = e.spec.format == AUDIO_U8 ? 0x80 : 0;
  // The first track starts at the volume asked for, not ramping from full.
  e.heard_gain = e.gain.load(std::memory_order_relaxed);
  api.hook_music(play_current, nullptr);
  e.mixer = &api;
  e.open.store(true, std::memory_order_release);
}

bool output_is_open() { return engine().open.load(std::memory_order_acquire); }

OutputSpec output_spec() {
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  if (e.mixer == nullptr) throw std::runtime_error("the audio output is not open");
  return e.spec;
}

bool start_stream(std::shared_ptr<Mp3Stream> stream, std::uint64_t choice,
                  const std::function<bool()>& still_wanted) {
  bool started = false;
  change_sound([&](Engine& e, std::shared_ptr<Mp3Stream>& retired) {
    if (e.mixer == nullptr) throw std::runtime_error("the audio output is not open");
    if (!still_wanted()) return;
    e.paused = e.start_paused.load();
    e.mixer->hook_music(play_current, stream.get());
    retired = std::exchange(e.current, std::move(stream));
    e.current_choice = choice;
    started = true;
  });
  return started;
}

void silence_if_current(const Mp3Stream& stream) {
  change_sound([&](Engine& e, std::shared_ptr<Mp3Stream>& retired) {
    if (e.current.get() != &stream) return;
    e.mixer->hook_music(play_current, nullptr);
    retired = std::move(e.current);
  });
}

// halt_sound, pause_sound, resume_sound, current_sound_state and
// current_position never wait for an output that is still opening: before it
// is open there is nothing to change or to tell.
void halt_sound() {
  if (!output_is_open()) return;
  change_sound([](Engine& e, std::shared_ptr<Mp3Stream>& retired) {
    if (e.current == nullptr) return;
    e.mixer->hook_music(play_current, nullptr);
    retired = std::move(e.current);
  });
}

void want_to_hear_next() { engine().start_paused = false; }

void pause_sound() {
  engine().start_paused = true;
  if (!output_is_open()) return;
  change_sound([](Engine& e, std::shared_ptr<Mp3Stream>&) {
    if (e.mixer != nullptr) e.paused = true;
  });
}

void resume_sound() {
  engine().start_paused = false;
  if (!output_is_open()) return;
  change_sound([](Engine& e, std::shared_ptr<Mp3Stream>&) {
    if (e.mixer != nullptr) e.paused = false;
  });
}

SoundState current_sound_state() {
  if (!output_is_open()) return SoundState::stopped;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  return state_locked(e);
}

bool current_ended(std::uint64_t choice) {
  if (!output_is_open()) return false;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  return e.current != nullptr && e.current_choice == choice && e.current->ended();
}

std::chrono::microseconds current_position() {
  if (!output_is_open()) return {};
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  return e.current != nullptr ? e.current->played() : std::chrono::microseconds{};
}

bool seek_current(std::chrono::microseconds place) {
  if (!output_is_open()) return false;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  if (e.current == nullptr || e.current->ended()) return false;
  e.current->seek(place);  // done by the audio callback, which owns the decoder
  return true;
}

std::optional<StreamLength> current_length(std::uint64_t choice) {
  if (!output_is_open()) return std::nullopt;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  if (e.current == nullptr || e.current_choice != choice) return std::nullopt;
  const StreamLength known = e.current->length();
  if (known.length.count() <= 0) return std::nullopt;
  return known;
}

void set_output_volume(double fraction) {
  engine().gain.store(gain_for_volume(fraction), std::memory_order_relaxed);
}

void set_sound_listener(std::function<void()> listener) { engine().events.set_listener(std::move(listener)); }

}  // namespace velmo::player
