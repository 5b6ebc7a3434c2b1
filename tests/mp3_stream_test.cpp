// The decoding side of a track that plays while it downloads, without an
// output: bytes published in runs as a line delivers them, sound pulled as
// the audio callback pulls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "file_helpers.h"
#include "playback/mp3_stream.h"
#include "standin.h"
#include "temp_folder.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

// Feeds MP3 files to Mp3Stream piece by piece and judges the sound that fill() hands back. The
// calls follow one order: publish() until probe() recognises the track, then fill() in turn with
// further publishing, and finish() once the last byte is out. The first fixture uses a single tone
// to count frames and silence; the second uses four tones in a row, so that the frequency heard
// tells which place in the track is playing.
constexpr std::uint16_t kS16 = 0x8010;  // SDL's AUDIO_S16LSB
constexpr int kToneFrequency = 262;
constexpr double kToneSeconds = 4.0;

class Mp3StreamTest : public testing::Test {
 protected:
  Mp3StreamTest() {
    std::filesystem::copy_file(std::filesystem::path(standin::tones_folder()) / "tone-262.mp3", file_);
  }
  std::size_t file_size() const { return std::filesystem::file_size(file_); }

  // Publishes the file `run` bytes at a time, pulling `pull` bytes of sound
  // (an audio callback's worth) after each run, and after the last until the
  // track ends.
  std::vector<std::int16_t> play(const player::OutputSpec& spec, std::size_t run, std::size_t pull = 8192) {
    // The file is complete on disk from the start; the published count alone stands for how much
    // of it has arrived.
    player::Mp3Stream stream(file_, spec);
    std::vector<std::int16_t> sound;
    std::vector<std::uint8_t> buffer(pull);
    const auto pull_once = [&] {
      const bool ended = stream.fill(buffer.data(), buffer.size());
      const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data());
      // The whole buffer is kept, silence included, so the size of the result shows how many pulls
      // the track took.
      sound.insert(sound.end(), samples, samples + buffer.size() / sizeof(std::int16_t));
      return ended;
    };
    bool recognised = false;
    for (std::size_t published = 0; published < file_size();) {
      published = std::min(file_size(), published + run);
      stream.publish(published);
      if (!recognised) {
        recognised = stream.probe();
        // Nothing is pulled in the pass that recognises the track. With a run of the whole file,
        // the loop therefore ends without a pull and all the sound comes after finish().
        continue;
      }
      // This holds even when the last byte has just been published, because the stream has not yet
      // been told that it was the last.
      EXPECT_FALSE(pull_once()) << "ended before its last byte";
    }
    stream.finish();
    if (!recognised) {
      EXPECT_TRUE(stream.probe());
    }
    for (int pulls = 0; !pull_once(); ++pulls) {
      // 10,000 pulls of 2048 frames are some 464 s at 44,100 Hz, far beyond the four-second tone,
      // so a stream that never ends fails here instead of hanging the test.
      if (pulls > 10'000) {
        ADD_FAILURE() << "never ends";
        break;
      }
    }
    EXPECT_TRUE(stream.ended());
    return sound;
  }

  TempFolder folder_;
  // Members are initialised in the order they are declared, so folder_ has to stay above file_.
  const std::filesystem::path file_ = folder_ / "tone.mp3";
};

// The frames of interleaved sound that are not all zero: what sounded, with
// the silence played while bytes were short taken out.
std::vector<std::int16_t> without_silent_frames(const std::vector<std::int16_t>& sound, int channels) {
  std::vector<std::int16_t> kept;
  for (std::size_t frame = 0; frame + channels <= sound.size(); frame += channels) {
    bool silent = true;
    // A frame is dropped only if every channel is zero. A zero frame inside the tone would go too,
    // but equally from each decoding, so two results stay comparable.
    for (int c = 0; c < channels; ++c) silent = silent && sound[frame + c] == 0;
    if (!silent) kept.insert(kept.end(), sound.begin() + frame, sound.begin() + frame + channels);
  }
  return kept;
}

TEST_F(Mp3StreamTest, BytesThatAreNoMp3AreNeverRecognised) {
  const std::string text(64 * 1024, 'x');
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // Mp3Stream opens it.
  std::ofstream(folder_ / "text.mp3", std::ios::binary) << text;
  player::Mp3Stream stream(folder_ / "text.mp3", {44100, kS16, 2});
  stream.publish(text.size());
  stream.finish();
  EXPECT_FALSE(stream.probe());
}

TEST_F(Mp3StreamTest, RunsOfAnySizeGiveTheSameSoundWithSilenceBetweenAndNothingSkipped) {
  const player::OutputSpec spec{44100, kS16, 2};
  const std::vector<std::int16_t> whole = play(spec, file_size());
  const std::vector<std::int16_t> sounding = without_silent_frames(whole, 2);
  // Two samples make a frame: 4 s are 176,400 frames, and the tolerance allows about 44 either
  // way.
  EXPECT_NEAR(static_cast<double>(sounding.size()) / 2 / 44100, kToneSeconds, 0.001);
  // A pull plays 2048 frames, some 743 bytes of the track: runs of a frame
  // fall behind, larger runs keep ahead.
  const struct {
    std::size_t run;
    bool falls_behind;
  } lines[] = {{417, true}, {1000, false}, {4096, false}};
  // At 417 bytes a run, each pull gets little more than half of the 743 it plays, so extra pulls
  // filled with silence are needed. At 1000 bytes the surplus grows with each run, and the number
  // of pulls must equal that of the whole file.
  for (const auto& line : lines) {
    const std::vector<std::int16_t> sound = play(spec, line.run);
    EXPECT_TRUE(without_silent_frames(sound, 2) == sounding) << "runs of " << line.run << " bytes";
    if (line.falls_behind) {
      EXPECT_GT(sound.size(), whole.size()) << "runs of " << line.run << " bytes: silent while short";
    } else {
      EXPECT_EQ(sound.size(), whole.size()) << "runs of " << line.run << " bytes: no gap";
    }
  }
}

TEST_F(Mp3StreamTest, SoundsAtTheFirstPullOnceRecognised) {
  // A quarter of a second of the track: what the first round trip of a
  // download brings. The first callback plays it rather than waiting for more.
  player::Mp3Stream stream(file_, {44100, kS16, 2});
  stream.publish(4096);
  ASSERT_TRUE(stream.probe());
  std::vector<std::int16_t> sound(2048 * 2);
  EXPECT_FALSE(
      stream.fill(reinterpret_cast<std::uint8_t*>(sound.data()), sound.size() * sizeof(std::int16_t)));
  // Equal sizes mean that not one frame of the callback is zero, so no silent lead-in is passed on
  // either.
  EXPECT_EQ(without_silent_frames(sound, 2).size(), sound.size()) << "sound from the first sample on";
}

TEST_F(Mp3StreamTest, PlayedCountsTheSoundAndNotTheSilenceBetween) {
  for (const std::size_t run : {file_size(), std::size_t{417}}) {
    player::Mp3Stream stream(file_, {44100, kS16, 2});
    std::vector<std::uint8_t> buffer(8192);
    std::size_t published = 0;
    while (!stream.probe()) stream.publish(published = std::min(file_size(), published + run));
    // Recognising the track must not count as playing any of it.
    EXPECT_EQ(stream.played().count(), 0);
    for (int pulls = 0; !stream.fill(buffer.data(), buffer.size()) && pulls < 10'000; ++pulls) {
      stream.publish(published = std::min(file_size(), published + run));
      // Once everything is published, this runs again on each later pass, so finish() has to bear
      // being repeated.
      if (published == file_size()) stream.finish();
    }
    EXPECT_NEAR(std::chrono::duration<double>(stream.played()).count(), kToneSeconds, 0.001)
        << "runs of " << run << " bytes";
  }
}

TEST_F(Mp3StreamTest, SoundIsConvertedToTheOutputsRateAndChannels) {
  const player::OutputSpec outputs[] = {
      {48000, kS16, 2}, {22050, kS16, 1}, {44100, kS16, 1}, {44100, kS16, 2}};
  for (const player::OutputSpec& output : outputs) {
    const std::vector<std::int16_t> sound = without_silent_frames(play(output, file_size()), output.channels);
    const double frames = static_cast<double>(sound.size()) / output.channels;
    EXPECT_NEAR(frames / output.rate, kToneSeconds, 0.01) << output.rate << " Hz, " << output.channels;
    int crossings = 0;
    for (std::size_t i = output.channels; i < sound.size(); i += output.channels) {
      // Compares the first channel of neighbouring frames; zero counts as positive.
      crossings += (sound[i - output.channels] < 0) != (sound[i] < 0);
    }
    // A cycle crosses zero twice: 262 Hz over 4 s gives 1048 cycles, or about 2096 crossings. A
    // wrong rate or channel layout would shift this figure.
    EXPECT_NEAR(crossings / 2 / kToneSeconds, kToneFrequency, 3) << output.rate << " Hz, " << output.channels;
  }
}

// A tone's frequency from the zero crossings of the first channel.
double frequency_of(const std::vector<std::int16_t>& sound, const player::OutputSpec& output) {
  int crossings = 0;
  for (std::size_t i = output.channels; i < sound.size(); i += output.channels) {
    crossings += (sound[i - output.channels] < 0) != (sound[i] < 0);
  }
  const double seconds = static_cast<double>(sound.size()) / output.channels / output.rate;
  // Whole cycles are counted, so short sound gives a coarse answer. In 4096 frames at 44,100 Hz
  // (0.093 s), 262 Hz makes 48 or 49 crossings, hence 24 cycles and about 258 Hz. One cycle is
  // worth some 11 Hz, which the tolerance of 30 in the seek tests covers.
  return crossings / 2 / seconds;
}

double seconds(std::chrono::microseconds time) { return std::chrono::duration<double>(time).count(); }

// Four tones of 4.05 s: 262, 523, 784 and 988 Hz, pulled in callbacks of
// 4096 frames.
class Mp3StreamSeekTest : public testing::TestWithParam<player::OutputSpec> {
 protected:
  Mp3StreamSeekTest() : stream_(track_.tone_file, GetParam()) {}

  // One callback's worth; true when the track ended in it.
  bool pull() {
    return stream_.fill(reinterpret_cast<std::uint8_t*>(sound_.data()), sound_.size() * sizeof(std::int16_t));
  }
  double heard() const { return frequency_of(sound_, GetParam()); }
  std::size_t size() const { return std::filesystem::file_size(track_.tone_file); }

  TempFolder folder_;
  const standin::CatalogueTrack track_ = tone_sequence_track(folder_.path(), 1, {262, 523, 784, 988});
  // Opened from track_'s file, which is made inside folder_, so these three must keep their order.
  player::Mp3Stream stream_;
  std::vector<std::int16_t> sound_ = std::vector<std::int16_t>(4096 * GetParam().channels);
};

TEST_P(Mp3StreamSeekTest, ASeekPlaysFromTheNewPlaceAtTheNextCallbackAndTheEndEndsIt) {
  stream_.publish(size(), size());
  stream_.finish();
  ASSERT_TRUE(stream_.probe());
  pull();
  pull();  // past the encoder's lead-in
  EXPECT_NEAR(heard(), 262, 30);
  EXPECT_TRUE(stream_.length().whole) << "the whole file tells the length";
  EXPECT_NEAR(seconds(stream_.length().length), 4 * kToneSequenceStepSeconds, 0.05);

  // Forward, back and forward again. With steps of 4.05 s, 9.0 falls in the third tone (784 Hz),
  // 2.0 in the first and 13.0 in the fourth, each far enough from a step's end for the callback to
  // hold one tone.
  for (const double to : {9.0, 2.0, 13.0}) {
    stream_.seek(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(to)));
    EXPECT_NEAR(seconds(stream_.played()), to, 0.001) << "the new place at once";
    pull();
    EXPECT_NEAR(heard(), tone_at({262, 523, 784, 988}, to), 30) << "after a seek to " << to << " s";
    // One callback moves the place on by its own length, 4096 frames or about 0.093 s at 44,100
    // Hz.
    EXPECT_NEAR(seconds(stream_.played()), to + 4096.0 / GetParam().rate, 0.03);
  }

  stream_.seek(stream_.length().length);
  EXPECT_TRUE(pull()) << "the callback in which it ends says so";
  EXPECT_TRUE(stream_.ended());
  // The rest of that callback is not counted: the place stops at the length.
  EXPECT_NEAR(seconds(stream_.played()), seconds(stream_.length().length), 0.001);
}

TEST_P(Mp3StreamSeekTest, APlaceNotYetArrivedIsWaitedForSilentlyAndARangeBringsIt) {
  const std::size_t arrived = 40'000;  // some 2.5 s
  stream_.publish(arrived, size());
  ASSERT_TRUE(stream_.probe());
  pull();
  EXPECT_FALSE(stream_.needs_range_from()) << "playing at the download's edge needs no range";

  stream_.seek(std::chrono::seconds(13));
  pull();
  EXPECT_NEAR(seconds(stream_.played()), 13.0, 0.001) << "the place stays while it waits";
  EXPECT_TRUE(std::all_of(sound_.begin(), sound_.end(), [](std::int16_t s) { return s == 0; }))
      << "silent, never another place";
  const std::optional<std::size_t> from = stream_.needs_range_from();
  ASSERT_TRUE(from.has_value());
  // 13 s of 16.2 s is about four fifths of the file. The 4000 bytes allowed are roughly a quarter
  // of a second, as 40,000 bytes are some 2.5 s.
  EXPECT_NEAR(static_cast<double>(*from), 13.0 * size() / (4 * kToneSequenceStepSeconds), 4000.0)
      << "a frame's start reckoned from the bit rate";
  EXPECT_EQ(stream_.reading_at(), *from);

  // The bytes between the first 40,000 and this range stay unpublished, and the sound must come
  // without them.
  stream_.publish_range(*from, size());
  pull();
  EXPECT_NEAR(heard(), 988, 30) << "the range's sound, from the place asked for";
  EXPECT_FALSE(stream_.needs_range_from());
}

TEST_P(Mp3StreamSeekTest, EverySeekOfAStormLandsOnTheTracksFramesAndTheLengthHolds) {
  // Past the frames the decoder has indexed, libmpg123 reckons the byte to
  // feed from the bit rate: mostly one inside a frame, where false frame
  // headers of other rates are found.
  const std::vector<int> tones = {262, 523, 784, 988};
  stream_.publish(size(), size());  // not finished: the length is reckoned from the size
  ASSERT_TRUE(stream_.probe());
  pull();
  for (int i = 0; i < 60; ++i) {
    const double to = 1.5 + (i * 7) % 15;  // each well inside a tone
    SCOPED_TRACE(to);
    stream_.seek(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(to)));
    const int pulls = i % 3;  // a seek replaced before a callback, or heard for one or two
    for (int p = 0; p < pulls; ++p) ASSERT_FALSE(pull()) << "the track ends";
    if (pulls == 2) {
      EXPECT_NEAR(heard(), tone_at(tones, to), 30);
    }
  }
  EXPECT_NEAR(seconds(stream_.length().length), 4 * kToneSequenceStepSeconds, 0.1);
}

// A seek past what has arrived, in a track of one bit rate, names the byte
// of the place's frame (less a few frames before it that the decoder reads
// for its bit reservoir, and a few bytes), whether or not the track has an
// Info frame whose table would put it early; and the sound from there is
// the track's at the place, sample for sample.
TEST(Mp3StreamExactSeekTest, APlaceNotYetArrivedIsAskedForAtItsFrameAndSoundsExactly) {
  TempFolder folder;
  const std::vector<int> tones = {262, 523, 784, 988};
  const struct {
    const char* what;
    standin::CatalogueTrack track;
    std::size_t first_frame;
  } tracks[] = {
      {"frames alone", tone_sequence_track(folder.path(), 1, tones), 0},
      {"an Info frame and its table first", tone_sequence_track_with_info(folder.path(), 2, tones),
       kToneInfoFrameBytes},
  };
  const player::OutputSpec spec{44100, kS16, 2};
  constexpr std::size_t kPull = 4096;
  constexpr double kPlace = 13.0;
  for (const auto& c : tracks) {
    SCOPED_TRACE(c.what);
    const std::string bytes = read_file(c.track.tone_file);
    // The whole track, played from its start: what each place sounds like.
    std::vector<std::int16_t> whole;
    {
      player::Mp3Stream stream(c.track.tone_file, spec);
      stream.publish(bytes.size(), bytes.size());
      stream.finish();
      ASSERT_TRUE(stream.probe());
      std::vector<std::int16_t> sound(kPull * 2);
      for (bool ended = false; !ended;) {
        ended = stream.fill(reinterpret_cast<std::uint8_t*>(sound.data()), sound.size() * 2);
        whole.insert(whole.end(), sound.begin(), sound.end());
      }
    }
    player::Mp3Stream stream(c.track.tone_file, spec);
    std::vector<std::int16_t> sound(kPull * 2);
    const auto pull = [&] { stream.fill(reinterpret_cast<std::uint8_t*>(sound.data()), sound.size() * 2); };
    stream.publish(40'000, bytes.size());  // some 2.5 s
    ASSERT_TRUE(stream.probe());
    for (int i = 0; i < 20; ++i) pull();  // some 1.9 s played
    stream.seek(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(kPlace)));
    pull();
    const std::optional<std::size_t> from = stream.needs_range_from();
    ASSERT_TRUE(from.has_value());
    const std::vector<std::size_t> frames = frame_starts(bytes, c.first_frame);
    const auto place_frame = static_cast<std::size_t>(kPlace * 44100 / 1152);
    ASSERT_LT(place_frame, frames.size());
    EXPECT_LE(*from, frames[place_frame]) << "the place's frame is asked for";
    EXPECT_LE(frames[place_frame] - *from, 5 * 418 + 16)
        << "no more before it than the frames the decoder reads first";
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [&](std::size_t start) { return start >= *from && start - *from <= 32; }))
        << "a frame starts a few bytes after " << *from;

    stream.publish_range(*from, bytes.size());
    pull();
    const auto place_sample = static_cast<std::size_t>(kPlace * 44100);
    ASSERT_LE((place_sample + kPull) * 2, whole.size());
    // Decoded from another frame on, a sample may round the other way.
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), whole.begin() + static_cast<long>(place_sample) * 2,
                           [](std::int16_t a, std::int16_t b) { return std::abs(a - b) <= 1; }))
        << "the sound at the place, sample for sample";
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, Mp3StreamSeekTest,
                         testing::Values(player::OutputSpec{44100, kS16, 2},
                                         player::OutputSpec{48000, kS16, 2}),
                         [](const testing::TestParamInfo<player::OutputSpec>& info) {
                           // The name may hold only letters, digits and underscores and must be
                           // unique, so a second output with the same rate would need more than
                           // the rate here.
                           return std::to_string(info.param.rate) + "Hz";
                         });

}  // namespace
}  // namespace velmo::testing_support
