/*
 * Joins the listener's save and playback choices in state.save with the copies held by the
 * settings keeper. take_save_settings reads the template and the two levels into state.save; each
 * choose function for these checks a new value, then writes it to both places, or changes nothing.
 * The three choices about what a saved file carries have no copy in state.save: save_choices reads
 * them from the keeper at every call.
 */
#include "app/save/save_settings.h"

#include "app/core/settings_keeper.h"
#include "playback/name_template.h"
#include "service/quality.h"

namespace velmo {

namespace {

// What a saved file carries besides its MP3, as the listener set it: read at
// each save's start, so that a change counts from the next one.
const Setting<bool> kLyricsBesideSetting{"save/lyrics_beside", true};
const Setting<bool> kCoverInsideSetting{"save/cover_inside", true};
const Setting<bool> kLyricsInsideSetting{"save/lyrics_inside", true};

// name_template_fault gives a reason for a bad template and none for a good one, hence the
// negation.
bool usable_template(const QString& name_template) {
  return !player::name_template_fault(name_template.toStdString());
}
bool usable_level(const int& kbps) { return is_bitrate_level(kbps); }

const Setting<QString> kNameTemplateSetting{"save/name_template", player::kDefaultNameTemplate,
                                            usable_template};
// Saving keeps the best on offer; playing asks what it always asked.
const Setting<int> kSaveBitrateSetting{"save/bitrate", kBestBitrate, usable_level};
const Setting<int> kPlayBitrateSetting{"play/bitrate", kDefaultPlayBitrate, usable_level};

}  // namespace

void take_save_settings(AppState& state) {
  state.save.name_template = take_setting(state, kNameTemplateSetting).toStdString();
  state.save.save_bitrate = take_setting(state, kSaveBitrateSetting);
  state.save.play_bitrate = take_setting(state, kPlayBitrateSetting);
}

std::optional<std::string> choose_name_template(AppState& state, const std::string& name_template) {
  // Returns before either write, so a refused template reaches neither state.save nor the keeper.
  if (std::optional<std::string> fault = player::name_template_fault(name_template)) return fault;
  state.save.name_template = name_template;
  keep_setting(state, kNameTemplateSetting, QString::fromStdString(name_template));
  return std::nullopt;
}

bool choose_save_bitrate(AppState& state, int kbps) {
  if (!is_bitrate_level(kbps)) return false;
  state.save.save_bitrate = kbps;
  keep_setting(state, kSaveBitrateSetting, kbps);
  return true;
}

bool choose_play_bitrate(AppState& state, int kbps) {
  if (!is_bitrate_level(kbps)) return false;
  state.save.play_bitrate = kbps;
  keep_setting(state, kPlayBitrateSetting, kbps);
  return true;
}

SaveChoices save_choices(AppState& state) {
  // Filled by position, in the order SaveChoices declares its fields: all three are bool, so a
  // swapped pair would still compile.
  return {take_setting(state, kLyricsBesideSetting), take_setting(state, kCoverInsideSetting),
          take_setting(state, kLyricsInsideSetting)};
}

void choose_save_choices(AppState& state, const SaveChoices& choices) {
  keep_setting(state, kLyricsBesideSetting, choices.lyrics_beside);
  keep_setting(state, kCoverInsideSetting, choices.cover_inside);
  keep_setting(state, kLyricsInsideSetting, choices.lyrics_inside);
}

}  // namespace velmo
