#include "app/save/save_settings.h"

#include "app/core/settings_keeper.h"
#include "playback/name_template.h"
#include "service/quality.h"

namespace velmo {

namespace {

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

}  // namespace velmo
