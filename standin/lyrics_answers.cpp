// The two lyrics interfaces: the lyrics interface's answer and the mobile
// song information's, each with a few lines for every tone.
#include <nlohmann/json.hpp>

#include "internal.h"

namespace standin::internal {

namespace {

// The lines of a track: its title and credits as the service starts them,
// then a line a second, with a translation under one of them and the float
// noise the service's times carry, then one every five seconds of its
// listed length, which names its second.
nlohmann::json lyric_lines(const CatalogueTrack& track, bool empty) {
  nlohmann::json lines = nlohmann::json::array();
  if (empty) return lines;
  const auto add = [&lines](const std::string& time, const std::string& text) {
    lines.push_back({{"lineLyric", text}, {"time", time}});
  };
  add("0.0", track.name + " - " + track.artist);
  add("0.5", "词：" + track.artist + "&nbsp;");
  add("1.0", "第一句 " + track.name);
  add("1.0", "The first line");
  add("2.0", "第二句");
  add("2.999999", "第三句 &amp; 尾声");
  for (int second = 5; second < track.duration_seconds; second += 5) {
    add(std::to_string(second) + ".0", "第" + std::to_string(second) + "秒");
  }
  return lines;
}

const CatalogueTrack* requested_track(const Listing& listing, const httplib::Request& req) {
  const std::string id = req.get_param_value("musicId");
  return all_digits(id) ? listing.find(std::stoll(id)) : nullptr;
}

}  // namespace

std::string lyrics_answer(const Listing& listing, const httplib::Request& req, bool empty) {
  const CatalogueTrack* track = requested_track(listing, req);
  nlohmann::json answer = {{"code", 200}, {"msg", "success"}, {"reqId", "standin"}, {"tId", ""}};
  answer["data"] = {{"lrclist", track != nullptr ? lyric_lines(*track, empty) : nlohmann::json(nullptr)}};
  return answer.dump();
}

std::string song_info_answer(const Listing& listing, const httplib::Request& req, bool query_fails,
                             bool empty) {
  const CatalogueTrack* track = requested_track(listing, req);
  if (track == nullptr || query_fails) return nlohmann::json{{"status", 301}, {"msg", "音乐查询失败"}}.dump();
  nlohmann::json answer = {{"msg", "成功"}, {"status", 200}};
  answer["data"] = {{"lrclist", lyric_lines(*track, empty)},
                    {"songinfo", {{"songName", track->name}, {"artist", track->artist}}}};
  return answer.dump();
}

}  // namespace standin::internal
