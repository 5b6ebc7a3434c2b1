// The search and look-up answers, shaped the way the real service shapes
// them, or the odd way a misbehaviour asks for.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "internal.h"

namespace standin::internal {

namespace {

using Json = nlohmann::ordered_json;

// Changes only the bytes A to Z. The bytes of a multi-byte UTF-8 character are all 0x80 or more,
// so Chinese text passes through unaltered.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Keeps the last two digits of a non-negative number: 7 gives "07", 123 gives "23".
std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// Compact, with non-ASCII text left as it is. Invalid UTF-8 becomes U+FFFD instead of throwing,
// which matters because search_answer echoes the request's reqId.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Fields the catalogue does not hold are derived from hashes or the rid, so a track looks the same
// in every answer. client_track_json derives its album and artist ids by the same formulas; change
// both together or the two searches disagree.
Json track_json(const Listing& listing, const CatalogueTrack& track, Misbehaviour mode) {
  const std::uint32_t albumid = 10000 + fnv1a(track.album) % 900000;
  const std::uint32_t artistid = 100 + fnv1a(track.artist) % 90000;
  const std::string rid = std::to_string(track.rid);
  // The day stops at 28 so that the date exists in every month. Album id 10000 gives 2000-05-05:
  // 10000 % 20 is 0, and % 12 and % 28 both leave 4.
  const std::string release = std::to_string(2000 + albumid % 20) + "-" + two_digits(1 + albumid % 12) + "-" +
                              two_digits(1 + albumid % 28);
  const int minutes = track.duration_seconds / 60;
  const int seconds = track.duration_seconds % 60;
  auto number = listing.track_numbers.find(track.rid);
  const std::string& base_url = listing.base_url;

  Json json;
  json["musicrid"] = "MUSIC_" + rid;
  json["barrage"] = "0";
  json["ad_type"] = "";
  json["artist"] = track.artist;
  json["mvpayinfo"] = {{"play", 0}, {"vid", 0}, {"down", 0}};
  json["nationid"] = "0";
  json["pic"] = base_url + "/pic/" + rid + ".jpg";
  json["isstar"] = 0;
  if (mode == Misbehaviour::rid_as_text) {
    json["rid"] = rid;
  } else if (mode == Misbehaviour::rid_is_object) {
    json["rid"] = {{"id", track.rid}};
  } else {
    json["rid"] = track.rid;
  }
  json["duration"] = track.duration_seconds;
  json["score100"] = std::to_string(40 + fnv1a(rid) % 60);
  json["ad_subtype"] = "0";
  json["content_type"] = "0";
  json["track"] = number == listing.track_numbers.end() ? 1 : number->second;
  json["hasLossless"] = true;
  json["hasmv"] = static_cast<int>(track.rid % 2);
  json["releaseDate"] = release;
  json["album"] = track.album;
  json["albumid"] = albumid;
  json["pay"] = "16515324";
  json["artistid"] = artistid;
  json["albumpic"] = base_url + "/pic/album/" + std::to_string(albumid) + ".jpg";
  json["originalsongtype"] = 1;
  json["songTimeMinutes"] = two_digits(minutes) + ":" + two_digits(seconds);
  json["isListenFee"] = false;
  json["pic120"] = base_url + "/pic/" + rid + ".jpg";
  if (mode == Misbehaviour::name_is_number) {
    json["name"] = 12345;
  } else {
    json["name"] = track.name;
  }
  json["online"] = 1;
  json["payInfo"] = {{"play", "1100"},       {"nplay", "00111"},   {"overseas_nplay", "11"},
                     {"local_encrypt", "1"}, {"limitfree", 0},     {"feeType", {{"song", "1"}, {"vip", "1"}}},
                     {"down", "1111"},       {"download", "1111"}, {"cannotDownload", 0},
                     {"cannotOnlinePlay", 0}};
  json["tme_musician_adtype"] = "0";
  return json;
}

}  // namespace

// 32-bit FNV-1a. The loop reads unsigned bytes, since a negative char would sign-extend into the
// high bits, and the multiplication relies on unsigned wrap-around. The ids, dates and ETags built
// on it stay the same from run to run.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// The limit of six digits comes before std::stoi, so the conversion cannot overflow. Empty text,
// "-3", "0" and "1000000" all give the fallback.
int positive_or(const std::string& text, int fallback) {
  if (!all_digits(text) || text.size() > 6) return fallback;
  int value = std::stoi(text);
  return value > 0 ? value : fallback;
}

// Keeps catalogue order and lists a track once even if several fields match. The pointers lead
// into `tracks`, which must outlive them and not be resized meanwhile. An empty key finds nothing;
// without that check it would match every track.
std::vector<const CatalogueTrack*> matching_tracks(const std::vector<CatalogueTrack>& tracks,
                                                   const std::string& key) {
  const std::string wanted = ascii_lower(key);
  std::vector<const CatalogueTrack*> hits;
  if (wanted.empty()) return hits;
  for (const auto& track : tracks) {
    if (ascii_lower(track.name).find(wanted) != std::string::npos ||
        ascii_lower(track.artist).find(wanted) != std::string::npos ||
        ascii_lower(track.album).find(wanted) != std::string::npos) {
      hits.push_back(&track);
    }
  }
  return hits;
}

std::string mp3_address(const Listing& listing, const CatalogueTrack& track,
                        const std::optional<std::string>& url_override, const httplib::Request& req) {
  std::string url =
      url_override ? *url_override : listing.base_url + "/mp3/" + std::to_string(track.rid) + ".mp3";
  if (req.get_param_value("br") != "320kmp3" || track.tone_file_320.empty()) return url;
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "br=320";
}

// 18 digits always fit a 64-bit integer, so callers can hand text that passes straight to
// std::stoll.
bool all_digits(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers the tracks of each album from 1 in catalogue order. The loop reads the member `tracks`,
// since `catalogue` has been moved from by then. In the bundled catalogue 228908, 228912 and
// 228917 share an album and get 1, 2 and 3.
Listing::Listing(std::vector<CatalogueTrack> catalogue) : tracks(std::move(catalogue)) {
  std::map<std::string, int> album_sizes;
  for (const auto& track : tracks) {
    track_numbers.emplace(track.rid, ++album_sizes[track.album]);
  }
}

// Returns the first track with this rid, or null. The pointer is good only while the listing keeps
// its tracks in place.
const CatalogueTrack* Listing::find(std::int64_t rid) const {
  for (const auto& track : tracks) {
    if (track.rid == rid) return &track;
  }
  return nullptr;
}

std::string search_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode) {
  const int pn = positive_or(req.get_param_value("pn"), 1);
  const int rn = positive_or(req.get_param_value("rn"), 30);

  std::vector<const CatalogueTrack*> hits = matching_tracks(listing.tracks, req.get_param_value("key"));
  if (mode == Misbehaviour::empty_list) hits.clear();

  Json list = Json::array();
  // Pages count from 1 here. With 32 hits, pn=2 and rn=30 start at index 30 and list the last two;
  // a page past the end lists none. The cast comes before the multiplication because pn and rn can
  // each reach 999999, too much for an int product.
  const std::size_t first = static_cast<std::size_t>(pn - 1) * rn;
  for (std::size_t i = first; i < hits.size() && i < first + rn; ++i) {
    list.push_back(track_json(listing, *hits[i], mode));
  }
  // The keys are positions within the page, so every page starts again at "0".
  if (mode == Misbehaviour::list_is_object) {
    Json keyed = Json::object();
    for (std::size_t i = 0; i < list.size(); ++i) {
      keyed[std::to_string(i)] = std::move(list[i]);
    }
    list = std::move(keyed);
  }

  Json body;
  body["code"] = 200;
  body["curTime"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  // The list takes the place of the whole data object, so the total goes with it. With
  // missing_data, neither branch runs and the key is absent.
  if (mode == Misbehaviour::data_is_array) {
    body["data"] = std::move(list);
  } else if (mode != Misbehaviour::missing_data) {
    Json data;
    // Counts all the hits, not just this page, and is written as text.
    data["total"] = std::to_string(hits.size());
    if (mode != Misbehaviour::missing_list) data["list"] = std::move(list);
    body["data"] = std::move(data);
  }
  body["msg"] = "success";
  body["profileId"] = "site";
  body["reqId"] = req.get_param_value("reqId");
  body["tId"] = "";
  return dump(body);
}

// Shared by look_up_answer and the JSON form of address_server_answer. A null track gives code -1
// whatever the mode; with missing_url the answer still reports success but has no url member.
std::string address_json(const CatalogueTrack* track, Misbehaviour mode, const std::string& url) {
  Json body;
  if (!track) {
    body["code"] = -1;
    body["msg"] = "no such track";
  } else {
    body["code"] = 200;
    body["msg"] = "success";
    if (mode == Misbehaviour::url_is_number) {
      body["url"] = track->rid;
    } else if (mode == Misbehaviour::url_is_empty) {
      body["url"] = "";
    } else if (mode != Misbehaviour::missing_url) {
      body["url"] = url;
    }
  }
  return dump(body);
}

std::string look_up_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                           const std::optional<std::string>& url_override) {
  const std::string rid = req.get_param_value("rid");
  const CatalogueTrack* track = all_digits(rid) ? listing.find(std::stoll(rid)) : nullptr;
  return address_json(track, mode, track ? mp3_address(listing, *track, url_override, req) : std::string());
}

std::string site_page() {
  return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>酷我音乐</title></head>"
         "<body><div id=\"__nuxt\"></div><script src=\"/www/_nuxt/app.js\"></script></body></html>";
}

}  // namespace standin::internal
