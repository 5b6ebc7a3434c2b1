// The client search's (r.s) and the address server's (anti.s) answers,
// shaped as the service's own clients get them, or the odd ways the field
// has seen them.
#include <nlohmann/json.hpp>

#include "internal.h"

namespace standin::internal {

namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 is replaced rather than thrown on, and other non-ASCII text stays unescaped.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The JSON text with its strings in single quotes and the quotes inside them
// bare, as the client search writes it when not asked for JSON.
std::string single_quoted(const std::string& json) {
  // {"NAME":"It's You"} becomes {'NAME':'It's You'}: the apostrophe is not escaped, so a reader
  // cannot simply end a string at the next single quote.
  std::string text;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // Only delimiters get here, because the next branch consumes escaped quotes together with
    // their backslash.
    if (c == '"') {
      in_string = !in_string;
      text += '\'';
    } else if (in_string && c == '\\' && i + 1 < json.size()) {
      // An escaped double quote loses its backslash; other escapes stay whole. Taking both
      // characters at once matters for a string ending in an escaped backslash, whose second
      // backslash would otherwise seem to escape the closing quote.
      if (json[i + 1] != '"') text += c;
      text += json[++i];
    } else {
      text += c;
    }
  }
  return text;
}

// A name as the client search writes it with `entities_in_names`: its
// markup characters and its first character as references, "&nbsp;" after.
std::string with_entities(const std::string& name) {
  // "晴天" becomes "&#26228;天&nbsp;" and "It's You" becomes "It&#039;s You&nbsp;". A first character
  // in ASCII gets a reference only if it is one of the three markup characters below.
  std::string text;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (i == 0 && c >= 0x80) {
      // The first character of a UTF-8 sequence, as a decimal reference.
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      // The shift strips the length bits off the lead byte: a length of 3 leaves the mask 0x0F.
      // For E6 99 B4 that gives 6, then 409, then 26228.
      std::uint32_t code = c & (0xFF >> (length + 1));
      for (std::size_t k = 1; k < length && i + k < name.size(); ++k) code = code << 6 | (name[i + k] & 0x3F);
      text += "&#" + std::to_string(code) + ";";
      // The loop's own ++i steps over the last byte of the sequence.
      i += length - 1;
    } else if (c == '&') {
      text += "&amp;";
    } else if (c == '\'') {
      text += "&#039;";
    } else if (c == '"') {
      text += "&quot;";
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "&nbsp;";
}

Json client_track_json(const CatalogueTrack& track, Misbehaviour mode) {
  const std::uint32_t albumid = 10000 + fnv1a(track.album) % 900000;
  const std::uint32_t artistid = 100 + fnv1a(track.artist) % 90000;
  const std::string rid = std::to_string(track.rid);
  const bool entities = mode == Misbehaviour::entities_in_names;
  const std::string name = entities ? with_entities(track.name) : track.name;

  Json json;
  if (mode == Misbehaviour::rid_is_object) {
    json["MUSICRID"] = {{"id", track.rid}};
  } else {
    json["MUSICRID"] = (mode == Misbehaviour::musirc_ids ? "MUSIRC_" : "MUSIC_") + rid;
  }
  if (mode != Misbehaviour::musirc_ids) json["DC_TARGETID"] = rid;
  if (mode == Misbehaviour::name_is_number) {
    json["SONGNAME"] = 12345;
    json["NAME"] = 12345;
  } else {
    json["SONGNAME"] = name;
    json["NAME"] = name;
  }
  json["ARTIST"] = entities ? with_entities(track.artist) : track.artist;
  json["ALBUM"] = track.album;
  json["ARTISTID"] = std::to_string(artistid);
  json["ALBUMID"] = std::to_string(albumid);
  json["DURATION"] = std::to_string(track.duration_seconds);
  json["ONLINE"] = "1";
  json["PAY"] = "0";
  if (mode != Misbehaviour::no_formats) {
    const int kilobytes = track.duration_seconds * 16;
    const std::string size = std::to_string(kilobytes / 1024) + "." + std::to_string(kilobytes % 1024 / 103);
    std::string mp3s;
    for (const int kbps : track.offered_bitrates) {
      const char* level = kbps >= 320 ? "p" : kbps >= 192 ? "a" : "h";
      mp3s += std::string(mp3s.empty() ? "" : ";") + "level:" + level + ",bitrate:" + std::to_string(kbps) +
              ",format:mp3,size:" + size + "Mb";
    }
    json["MINFO"] = mp3s;
    json["N_MINFO"] = "level:ff,bitrate:2000,format:mflac,size:30.1Mb;" + mp3s;
  }
  json["web_albumpic_short"] = "120/s3s" + std::to_string(albumid % 100) + "/" +
                               std::to_string(albumid % 97) + "/" + std::to_string(albumid) + ".jpg";
  json["payInfo"] = {{"cannotOnlinePlay", "0"}, {"cannotDownload", "0"}, {"listen_fragment", "0"}};
  return json;
}

// The bare id of the rid parameter: the text form sends "MUSIC_<rid>".
const CatalogueTrack* requested_track(const Listing& listing, const httplib::Request& req) {
  // Takes "MUSIC_228908" and "228908" alike. The prefix alone leaves an empty string, which
  // all_digits refuses, so the result is null.
  std::string rid = req.get_param_value("rid");
  if (rid.rfind("MUSIC_", 0) == 0) rid.erase(0, 6);
  return all_digits(rid) ? listing.find(std::stoll(rid)) : nullptr;
}

}  // namespace

// `transient` empties the list and sets SHOW to "0" but leaves HIT and TOTAL at the real count.
// That sets it apart from empty_list, where the counts are "0" too.
std::string client_search_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                                 bool transient) {
  // Pages count from 0 here, so pn=1 is what search_answer calls page 2. positive_or would turn a
  // given 0 into its fallback. A long number is cut to its first six digits, not refused, which
  // keeps std::stoi in range.
  const int pn = req.has_param("pn") && all_digits(req.get_param_value("pn"))
                     ? std::stoi(req.get_param_value("pn").substr(0, 6))
                     : 0;
  const int rn = positive_or(req.get_param_value("rn"), 30);
  std::vector<const CatalogueTrack*> hits = matching_tracks(listing.tracks, req.get_param_value("all"));
  if (mode == Misbehaviour::empty_list) hits.clear();

  Json list = Json::array();
  const std::size_t first = static_cast<std::size_t>(pn) * rn;
  for (std::size_t i = first; !transient && i < hits.size() && i < first + rn; ++i) {
    list.push_back(client_track_json(*hits[i], mode));
  }
  // The bare array goes out as plain JSON even when the request did not ask for JSON, since this
  // returns before the quoting step.
  if (mode == Misbehaviour::data_is_array) return dump(list);
  if (mode == Misbehaviour::list_is_object) {
    Json keyed = Json::object();
    for (std::size_t i = 0; i < list.size(); ++i) keyed[std::to_string(i)] = std::move(list[i]);
    list = std::move(keyed);
  }

  const std::string total = std::to_string(hits.size());
  Json body;
  body["ARTISTPIC"] = "";
  body["HIT"] = total;
  body["HITMODE"] = "song";
  body["HIT_BUT_OFFLINE"] = "0";
  body["MSHOW"] = "1";
  body["NEW"] = "0";
  body["PN"] = std::to_string(pn);
  body["RN"] = std::to_string(rn);
  body["SHOW"] = transient || hits.empty() ? "0" : "1";
  body["TOTAL"] = total;
  body["UK"] = "0";
  // The list sits directly in the body, with no data object around it, so both modes drop the same
  // member.
  if (mode != Misbehaviour::missing_data && mode != Misbehaviour::missing_list) {
    body["abslist"] = std::move(list);
  }
  body["searchgroup"] = "";
  // Not asked for JSON, the interface answers a JavaScript object.
  const bool json_asked = req.get_param_value("rformat") == "json" && req.get_param_value("mobi") == "1";
  // The condition of the ?: is the whole || expression: either the mode or a request without both
  // parameters gives the single-quoted form.
  return mode == Misbehaviour::single_quoted || !json_asked ? single_quoted(dump(body)) : dump(body);
}

std::string address_server_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                                  const std::optional<std::string>& url_override) {
  const CatalogueTrack* track = requested_track(listing, req);
  const bool text_form = req.get_param_value("type") == "convert_url";
  if (!track || mode == Misbehaviour::address_failed) return "failed";
  const std::string url = mp3_address(listing, *track, url_override, req);
  if (text_form || mode == Misbehaviour::address_as_text) {
    if (mode == Misbehaviour::missing_url) return "failed";
    if (mode == Misbehaviour::url_is_number) return std::to_string(track->rid);
    if (mode == Misbehaviour::url_is_empty) return "";
    return url;
  }
  return address_json(track, mode, url);
}

}  // namespace standin::internal
