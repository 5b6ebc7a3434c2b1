#include "playback/audio.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "playback/mixer_api.h"
#include "playback/player.h"
#include "playback/sound_events.h"
#include "playback/volume.h"

namespace velmo::player {

namespace {

// What the music hook plays: the track, and the one that follows it, which
// the hook goes on to inside the callback in which the first ends. Fixed
// once installed, but for `went_on`; a change of either track installs a
// new deck (Mix_HookMusic, under SDL_mixer's audio lock, after which no
// callback uses the old one).
struct Deck {
  Deck(std::shared_ptr<Mp3Stream> playing_track, std::shared_ptr<Mp3Stream> next_track)
      : playing(std::move(playing_track)), next(std::move(next_track)) {}
  const std::shared_ptr<Mp3Stream> playing;
  const std::shared_ptr<Mp3Stream> next;  // null: silence after `playing`
  // Set by the audio callback once `next` is the track heard.
  std::atomic<bool> went_on{false};
};

// What a change of the sound lets go of: released after the audio mutex.
using Retired = std::vector<std::shared_ptr<const void>>;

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
  // The last try to open the output failed: no device, or none free.
  std::atomic<bool> open_failed{false};

  // The track the hook plays, null when halted, and the one queued to
  // follow it. Changed only under `mutex`, and then installed as a new deck
  // (install_locked); anyone else locks `mutex` before reading them. The
  // audio callback sees only the deck. Once the deck has gone on to `queued`,
  // that is the track heard (heard_locked) until the next change makes it
  // `current` (take_went_on_locked).
  std::shared_ptr<Mp3Stream> current;
  std::shared_ptr<Mp3Stream> queued;
  // The choices `current` and `queued` play for; changed with them.
  std::uint64_t current_choice = 0;
  std::uint64_t queued_choice = 0;
  // The hook's argument: null when halted.
  std::unique_ptr<Deck> deck;

  // Only start_stream, pause() and resume() change it, under `mutex`; the audio
  // callback reads it without a lock (a pause may start a callback late).
  std::atomic<bool> paused{false};

  // What the listener asked for last, for the next stream to start in: a
  // pause or a stop that came before its first byte holds. Set by
  // want_to_hear_next, pause() and resume(); read under `mutex` by
  // start_stream.
  std::atomic<bool> start_paused{false};

  // The gain the listener asked for last: only set_volume stores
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

// The music hook, on SDL's audio thread under SDL_mixer's audio lock. Where
// the track ends part-way through `out`, the next one's sound follows in the
// same call, so no step of silence comes between them.
void SDLCALL play_current(void* argument, Uint8* out, int length) {
  Engine& e = engine();
  auto* deck = static_cast<Deck*>(argument);
  if (deck == nullptr || e.paused.load(std::memory_order_relaxed)) {
    std::memset(out, e.silence, static_cast<std::size_t>(length));
    e.heard_gain = e.gain.load(std::memory_order_relaxed);  // silence needs no ramp
    return;
  }
  const bool went_on = deck->went_on.load(std::memory_order_relaxed);
  Mp3Stream& heard = went_on ? *deck->next : *deck->playing;
  std::size_t sounded = 0;
  bool ended = heard.fill(out, static_cast<std::size_t>(length), &sounded);
  if (!went_on && deck->next != nullptr && heard.ended()) {
    deck->went_on.store(true, std::memory_order_release);
    deck->next->fill(out + sounded, static_cast<std::size_t>(length) - sounded);
    ended = true;  // the track chosen has ended: the listener hears of it
  }
  apply_volume(e, out, length);
  if (ended) e.events.announce_soon();
}

// The track heard and the choice it plays for: `queued` once the deck has
// gone on to it.
struct Heard {
  Mp3Stream* stream;
  std::uint64_t choice;
};
Heard heard_locked(const Engine& e) {
  if (e.deck != nullptr && e.deck->went_on.load(std::memory_order_acquire)) {
    return {e.queued.get(), e.queued_choice};
  }
  return {e.current.get(), e.current_choice};
}

SoundState state_locked(const Engine& e) {
  const Mp3Stream* heard = heard_locked(e).stream;
  if (heard == nullptr || heard->ended()) return SoundState::stopped;
  return e.paused.load() ? SoundState::paused : SoundState::playing;
}

// No track follows `current` any more.
void drop_queued_locked(Engine& e, Retired& retired) {
  retired.push_back(std::move(e.queued));
  e.queued_choice = 0;
}

// Hands the hook a deck of `current` and `queued`. A callback that goes on
// in the old deck meanwhile goes on again at once in the new one, where the
// track it went on from has ended: the stream keeps its place.
void install_locked(Engine& e, Retired& retired) {
  std::unique_ptr<Deck> deck;
  if (e.current != nullptr) deck = std::make_unique<Deck>(e.current, e.queued);
  e.mixer->hook_music(play_current, deck.get());
  retired.push_back(std::shared_ptr<const Deck>(std::exchange(e.deck, std::move(deck))));
}

// Once the deck has gone on, the track queued is the current one, in a
// deck of its own: the old deck, gone on, would name the queued track (now
// none) as the one heard, and a pause would show the sound stopped.
void take_went_on_locked(Engine& e, Retired& retired) {
  if (e.deck == nullptr || !e.deck->went_on.load(std::memory_order_acquire) || e.queued == nullptr) return;
  retired.push_back(std::exchange(e.current, std::move(e.queued)));
  e.current_choice = std::exchange(e.queued_choice, 0);
  install_locked(e, retired);
}

// Runs `change(engine, retired)` under the audio mutex; the streams it
// retires are released after the lock, and the listener hears of a change
// of state.
template <typename Change>
void change_sound(Change&& change) {
  Engine& e = engine();
  Retired retired;
  SoundState before;
  SoundState after;
  {
    std::lock_guard lock(e.mutex);
    before = state_locked(e);
    if (e.mixer != nullptr) take_went_on_locked(e, retired);
    change(e, retired);
    after = state_locked(e);
  }
  retired.clear();  // closing their files and freeing their decoders need no lock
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
    e.open_failed.store(true);
    throw failure;
  }
  int channels = 0;
  api.query_spec(&e.spec.rate, &e.spec.format, &channels);
  e.spec.channels = channels;
  e.silence = e.spec.format == AUDIO_U8 ? 0x80 : 0;
  // The first track starts at the volume asked for, not ramping from full.
  e.heard_gain = e.gain.load(std::memory_order_relaxed);
  e.events.start_announcer();  // the callback tells of a track's end through it
  api.hook_music(play_current, nullptr);
  e.mixer = &api;
  e.open.store(true, std::memory_order_release);
}

bool output_is_open() { return engine().open.load(std::memory_order_acquire); }

bool output_failed() { return !output_is_open() && engine().open_failed.load(); }

OutputSpec output_spec() {
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  if (e.mixer == nullptr) throw std::runtime_error("the audio output is not open");
  return e.spec;
}

bool start_stream(std::shared_ptr<Mp3Stream> stream, std::uint64_t choice,
                  const std::function<bool()>& still_wanted) {
  bool started = false;
  change_sound([&](Engine& e, Retired& retired) {
    if (e.mixer == nullptr) throw std::runtime_error("the audio output is not open");
    if (!still_wanted()) return;
    e.paused = e.start_paused.load();
    if (choice != heard_locked(e).choice) {
      drop_queued_locked(e, retired);  // a new choice: what followed the old one does not
    }
    retired.push_back(std::exchange(e.current, std::move(stream)));
    e.current_choice = choice;
    install_locked(e, retired);
    started = true;
  });
  return started;
}

bool queue_stream(std::shared_ptr<Mp3Stream> stream, std::uint64_t choice,
                  const std::function<bool()>& still_wanted) {
  bool queued = false;
  change_sound([&](Engine& e, Retired& retired) {
    if (e.mixer == nullptr) throw std::runtime_error("the audio output is not open");
    if (e.current == nullptr || !still_wanted()) return;
    retired.push_back(std::exchange(e.queued, std::move(stream)));
    e.queued_choice = choice;
    install_locked(e, retired);
    queued = true;
  });
  return queued;
}

void drop_queued() {
  if (!output_is_open()) return;
  change_sound([](Engine& e, Retired& retired) {
    if (e.queued == nullptr) return;
    drop_queued_locked(e, retired);
    install_locked(e, retired);
  });
}

void silence_if_current(const Mp3Stream& stream) {
  change_sound([&](Engine& e, Retired& retired) {
    if (e.queued.get() == &stream) {
      // Not heard yet: the track before it ends in silence instead.
      drop_queued_locked(e, retired);
    } else if (e.current.get() == &stream) {
      retired.push_back(std::move(e.current));
      drop_queued_locked(e, retired);
    } else {
      return;
    }
    install_locked(e, retired);
  });
}

// halt_sound, pause(), resume(), sound_state and
// current_position never wait for an output that is still opening: before it
// is open there is nothing to change or to tell.
void halt_sound() {
  if (!output_is_open()) return;
  change_sound([](Engine& e, Retired& retired) {
    if (e.current == nullptr) return;
    retired.push_back(std::move(e.current));
    drop_queued_locked(e, retired);
    install_locked(e, retired);
  });
}

void want_to_hear_next() { engine().start_paused = false; }

void pause() {
  engine().start_paused = true;
  if (!output_is_open()) return;
  change_sound([](Engine& e, Retired&) {
    if (e.mixer != nullptr) e.paused = true;
  });
}

void resume() {
  engine().start_paused = false;
  if (!output_is_open()) return;
  change_sound([](Engine& e, Retired&) {
    if (e.mixer != nullptr) e.paused = false;
  });
}

SoundState sound_state() {
  if (!output_is_open()) return SoundState::stopped;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  return state_locked(e);
}

bool current_ended(std::uint64_t choice) {
  if (!output_is_open()) return false;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  const Heard heard = heard_locked(e);
  return heard.stream != nullptr && heard.choice == choice && heard.stream->ended();
}

bool current_is_for(std::uint64_t choice) {
  if (!output_is_open()) return false;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  const Heard heard = heard_locked(e);
  return heard.stream != nullptr && heard.choice == choice;
}

std::chrono::microseconds current_position(std::uint64_t choice) {
  if (!output_is_open()) return {};
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  const Heard heard = heard_locked(e);
  return heard.stream != nullptr && heard.choice == choice ? heard.stream->played()
                                                           : std::chrono::microseconds{};
}

bool seek(std::chrono::microseconds place) {
  if (!output_is_open()) return false;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  Mp3Stream* heard = heard_locked(e).stream;
  if (heard == nullptr || heard->ended()) return false;
  heard->seek(place);  // done by the audio callback, which owns the decoder
  return true;
}

std::optional<StreamLength> current_length(std::uint64_t choice) {
  if (!output_is_open()) return std::nullopt;
  Engine& e = engine();
  std::lock_guard lock(e.mutex);
  const Heard heard = heard_locked(e);
  if (heard.stream == nullptr || heard.choice != choice) return std::nullopt;
  const StreamLength known = heard.stream->length();
  if (known.length.count() <= 0) return std::nullopt;
  return known;
}

void set_volume(double fraction) {
  engine().gain.store(gain_for_volume(fraction), std::memory_order_relaxed);
}

void on_sound_change(std::function<void()> listener) { engine().events.set_listener(std::move(listener)); }

}  // namespace velmo::player
