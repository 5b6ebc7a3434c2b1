#include "standin.h"

#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace standin {

namespace {

using Json = nlohmann::ordered_json;

const char* const kTones[] = {"tone-262.mp3", "tone-392.mp3", "tone-523.mp3",
                              "tone-659.mp3", "tone-784.mp3", "tone-988.mp3"};

std::vector<CatalogueTrack> make_catalogue() {
  struct Row {
    std::int64_t rid;
    const char* name;
    const char* artist;
    const char* album;
    int duration;
  };
  // Jay Chou fills more than one page of 30 on his own, so paging shows up
  // with the first search anyone tries.
  static const Row rows[] = {
      {228908, "晴天", "周杰伦", "叶惠美", 269},
      {440616, "稻香", "周杰伦", "魔杰座", 223},
      {346089, "七里香", "周杰伦", "七里香", 299},
      {6536216, "夜曲", "周杰伦", "十一月的萧邦", 226},
      {324244, "青花瓷", "周杰伦", "我很忙", 239},
      {7149583, "告白气球", "周杰伦", "周杰伦的床边故事", 215},
      {118987, "简单爱", "周杰伦", "范特西", 270},
      {118990, "双截棍", "周杰伦", "范特西", 201},
      {346094, "搁浅", "周杰伦", "七里香", 240},
      {6536221, "枫", "周杰伦", "十一月的萧邦", 275},
      {228912, "东风破", "周杰伦", "叶惠美", 315},
      {2905145, "听妈妈的话", "周杰伦", "依然范特西", 265},
      {2905150, "菊花台", "周杰伦", "依然范特西", 292},
      {6536225, "发如雪", "周杰伦", "十一月的萧邦", 299},
      {346101, "园游会", "周杰伦", "七里香", 254},
      {440620, "兰亭序", "周杰伦", "魔杰座", 254},
      {440623, "说好的幸福呢", "周杰伦", "魔杰座", 256},
      {440627, "给我一首歌的时间", "周杰伦", "魔杰座", 253},
      {1019356, "烟花易冷", "周杰伦", "跨时代", 263},
      {1019360, "说了再见", "周杰伦", "跨时代", 275},
      {2339431, "明明就", "周杰伦", "十二新作", 260},
      {2339440, "红尘客栈", "周杰伦", "十二新作", 274},
      {4054452, "算什么男人", "周杰伦", "哎呦，不错哦", 290},
      {23386517, "等你下课", "周杰伦", "等你下课", 270},
      {13157218, "不能说的秘密", "周杰伦", "不能说的秘密", 296},
      {2905158, "退后", "周杰伦", "依然范特西", 258},
      {118970, "黑色幽默", "周杰伦", "Jay", 283},
      {118972, "可爱女人", "周杰伦", "Jay", 239},
      {118975, "龙卷风", "周杰伦", "Jay", 251},
      {118994, "安静", "周杰伦", "范特西", 334},
      // Titles with characters that file names cannot hold as they are.
      {228917, "以父之名 AC/DC\\混音", "周杰伦", "叶惠美", 342},
      {140051402, "珊瑚海 & 屋顶 (Live)", "周杰伦", "2004无与伦比演唱会", 321},
      {3426771, "江南", "林俊杰", "第二天堂", 267},
      {54892037, "可惜没如果", "林俊杰", "新地球", 298},
      {9487213, "光年之外", "邓紫棋", "光年之外", 235},
      {651240, "十年", "陈奕迅", "黑白灰", 205},
  };
  std::vector<CatalogueTrack> tracks;
  std::size_t i = 0;
  for (const auto& row : rows) {
    tracks.push_back({row.rid, row.name, row.artist, row.album, row.duration, kTones[i % std::size(kTones)]});
    ++i;
  }
  return tracks;
}

// Stable numbers derived from names, for the ids the real answers carry.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int positive_or(const std::string& text, int fallback) {
  if (!all_digits(text) || text.size() > 6) return fallback;
  int value = std::stoi(text);
  return value > 0 ? value : fallback;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Tone files are read once per process, however many stand-ins tests start.
std::shared_ptr<const std::string> tone_bytes(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const std::string>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[file];
  if (!slot) {
    slot = std::make_shared<const std::string>(
        read_file((std::filesystem::path(tones_folder()) / file).string()));
  }
  return slot;
}

std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

const char* const kJson = "application/json";
const char* const kHtml = "text/html";
const char* const kMp3 = "audio/mpeg";

constexpr std::size_t kHugeSize = 50u * 1024 * 1024;

// Huge answers all stream from one shared run of filler bytes.
const std::string& filler(char byte) {
  static const std::string xs(64 * 1024, 'x');
  static const std::string zeros(64 * 1024, '\0');
  return byte == 'x' ? xs : zeros;
}

// Writes at most `length` bytes of `head`, then filler up to `total`, then
// `tail`, starting at `offset`.
bool write_padded(const std::string& head, char fill, const std::string& tail, std::size_t total,
                  std::size_t offset, std::size_t length, httplib::DataSink& sink) {
  const std::size_t tail_start = total - tail.size();
  if (offset < head.size()) {
    return sink.write(head.data() + offset, std::min(length, head.size() - offset));
  }
  if (offset < tail_start) {
    const std::string& run = filler(fill);
    return sink.write(run.data(), std::min({length, run.size(), tail_start - offset}));
  }
  return sink.write(tail.data() + (offset - tail_start), std::min(length, total - offset));
}

// httplib hands handlers no socket, so find the one whose ends match the
// request's. -1 when there is none.
int connection_socket(const httplib::Request& req) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* entry = ::readdir(dir)) {
    if (!all_digits(entry->d_name)) continue;
    const int fd = std::atoi(entry->d_name);
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_length = sizeof(local);
    socklen_t peer_length = sizeof(peer);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0 &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0 &&
        local.sin_family == AF_INET && peer.sin_family == AF_INET &&
        local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(local.sin_port) == req.local_port &&
        ntohs(peer.sin_port) == req.remote_port) {
      found = fd;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Resets the connection once the client has had what was sent so far.
// httplib shuts a socket down before closing it, so a zero linger at close
// would follow a clean end the client has already seen; connect(AF_UNSPEC)
// makes Linux send the RST at once and leaves the descriptor to httplib.
void reset_connection(int sock) {
  for (int i = 0; i < 40; ++i) {
    int unacknowledged = 0;
    if (::ioctl(sock, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sockaddr no_address{};
  no_address.sa_family = AF_UNSPEC;
  ::connect(sock, &no_address, sizeof(no_address));
}

}  // namespace

const std::vector<CatalogueTrack>& default_catalogue() {
  static const std::vector<CatalogueTrack> catalogue = make_catalogue();
  return catalogue;
}

CatalogueTrack benchmark_track(const std::string& mp3_path) {
  return {kBenchmarkTrackRid, "基准长曲", kBenchmarkKeyword, kBenchmarkKeyword, 240, mp3_path};
}

std::string tones_folder() { return VELMO_STANDIN_TONES_DIR; }

struct StandIn::Impl {
  std::vector<CatalogueTrack> catalogue;
  std::map<std::int64_t, std::shared_ptr<const std::string>> mp3s;
  std::map<std::int64_t, int> track_numbers;  // position inside the album

  httplib::Server server;
  std::thread thread;
  std::atomic<bool> listen_returned{false};
  std::atomic<bool> server_stopped{false};
  int port = 0;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  bool stopping = false;
  Misbehaviour misbehaviour = Misbehaviour::none;
  std::chrono::milliseconds delay{2000};
  std::map<std::int64_t, std::chrono::milliseconds> mp3_delays;
  std::string url_override;
  bool has_url_override = false;
  std::vector<RecordedRequest> recorded;
  std::vector<std::int64_t> completed;
  std::set<int> streaming;  // sockets of streamed answers, cut off by stop()

  const CatalogueTrack* find(std::int64_t rid) const {
    for (const auto& track : catalogue) {
      if (track.rid == rid) return &track;
    }
    return nullptr;
  }

  Misbehaviour current() const {
    std::lock_guard lock(mutex);
    return misbehaviour;
  }

  // Sleeps, but gives up as soon as the stand-in is shutting down so that
  // a test's teardown never waits for a pending slow answer.
  void pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    std::unique_lock lock(mutex);
    changed.wait_for(lock, duration, [&] { return stopping; });
  }

  void pause_if_slow() {
    std::chrono::milliseconds duration{0};
    {
      std::lock_guard lock(mutex);
      if (misbehaviour == Misbehaviour::slow) duration = delay;
    }
    pause(duration);
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port); }

  Json track_json(const CatalogueTrack& track, Misbehaviour mode) const {
    const std::uint32_t albumid = 10000 + fnv1a(track.album) % 900000;
    const std::uint32_t artistid = 100 + fnv1a(track.artist) % 90000;
    const std::string rid = std::to_string(track.rid);
    const std::string release = std::to_string(2000 + albumid % 20) + "-" + two_digits(1 + albumid % 12) +
                                "-" + two_digits(1 + albumid % 28);
    const int minutes = track.duration_seconds / 60;
    const int seconds = track.duration_seconds % 60;
    auto number = track_numbers.find(track.rid);

    Json json;
    json["musicrid"] = "MUSIC_" + rid;
    json["barrage"] = "0";
    json["ad_type"] = "";
    json["artist"] = track.artist;
    json["mvpayinfo"] = {{"play", 0}, {"vid", 0}, {"down", 0}};
    json["nationid"] = "0";
    json["pic"] = base_url() + "/pic/" + rid + ".jpg";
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
    json["track"] = number == track_numbers.end() ? 1 : number->second;
    json["hasLossless"] = true;
    json["hasmv"] = static_cast<int>(track.rid % 2);
    json["releaseDate"] = release;
    json["album"] = track.album;
    json["albumid"] = albumid;
    json["pay"] = "16515324";
    json["artistid"] = artistid;
    json["albumpic"] = base_url() + "/pic/album/" + std::to_string(albumid) + ".jpg";
    json["originalsongtype"] = 1;
    json["songTimeMinutes"] = two_digits(minutes) + ":" + two_digits(seconds);
    json["isListenFee"] = false;
    json["pic120"] = base_url() + "/pic/" + rid + ".jpg";
    if (mode == Misbehaviour::name_is_number) {
      json["name"] = 12345;
    } else {
      json["name"] = track.name;
    }
    json["online"] = 1;
    json["payInfo"] = {{"play", "1100"},         {"nplay", "00111"},
                       {"overseas_nplay", "11"}, {"local_encrypt", "1"},
                       {"limitfree", 0},         {"feeType", {{"song", "1"}, {"vip", "1"}}},
                       {"down", "1111"},         {"download", "1111"},
                       {"cannotDownload", 0},    {"cannotOnlinePlay", 0}};
    json["tme_musician_adtype"] = "0";
    return json;
  }

  void record(const httplib::Request& req) {
    RecordedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    auto mark = req.target.find('?');
    if (mark != std::string::npos) entry.query = req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers) {
      // httplib adds the socket's addresses as headers; they never were.
      if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") {
        continue;
      }
      entry.headers.emplace(name, value);
    }
    std::lock_guard lock(mutex);
    recorded.push_back(std::move(entry));
  }

  using Provider = std::function<bool(std::size_t offset, std::size_t length, httplib::DataSink&, int sock)>;

  // Serves `size` bytes from `provider`, which also gets the socket. stop()
  // shuts that socket down, or a client that stopped reading would hold
  // teardown for httplib's write timeout.
  void stream(const httplib::Request& req, httplib::Response& res, std::size_t size, const char* type,
              Provider provider) {
    const int sock = connection_socket(req);
    {
      std::lock_guard lock(mutex);
      if (sock >= 0) streaming.insert(sock);
    }
    res.set_content_provider(
        size, type,
        [this, sock, provider = std::move(provider)](std::size_t offset, std::size_t length,
                                                     httplib::DataSink& sink) {
          {
            std::lock_guard lock(mutex);
            if (stopping) return false;
          }
          return provider(offset, length, sink, sock);
        },
        [this, sock](bool) {
          std::lock_guard lock(mutex);
          streaming.erase(sock);
        });
  }

  // Sends `data` whole, or spoilt the way the mode says. `finished` runs
  // right after its last byte went to the socket.
  void deliver(const httplib::Request& req, httplib::Response& res, Misbehaviour mode,
               std::shared_ptr<const std::string> data, const char* type,
               std::function<void()> finished = nullptr) {
    const std::size_t half = data->size() / 2;
    if (mode == Misbehaviour::body_cut_short || mode == Misbehaviour::connection_reset) {
      // Promise every byte, send half, then give up: httplib closes the
      // connection when the provider fails.
      const bool reset = mode == Misbehaviour::connection_reset;
      stream(req, res, data->size(), type,
             [data, half, reset](std::size_t offset, std::size_t, httplib::DataSink& sink, int sock) {
               if (offset < half) {
                 sink.write(data->data() + offset, half - offset);
               }
               if (reset && sock >= 0) reset_connection(sock);
               return false;
             });
    } else if (finished) {
      stream(req, res, data->size(), type,
             [data, finished](std::size_t offset, std::size_t length, httplib::DataSink& sink, int) {
               if (!sink.write(data->data() + offset, length)) return false;
               if (offset + length == data->size()) finished();
               return true;
             });
    } else {
      res.set_content(*data, type);
    }
  }

  // The answers all three endpoints give alike; false when the mode leaves
  // the answer to the endpoint.
  bool answer_alike(Misbehaviour mode, const httplib::Request& req, httplib::Response& res, bool mp3) {
    switch (mode) {
      case Misbehaviour::http_404:
        res.status = 404;
        res.set_content("<html><body><h1>404 Not Found</h1></body></html>", kHtml);
        return true;
      case Misbehaviour::http_500:
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", kHtml);
        return true;
      case Misbehaviour::redirect_to_file:
        res.set_redirect("file:///etc/passwd", 302);
        return true;
      case Misbehaviour::not_json:
        if (mp3) return false;
        res.set_content("<html><body>502 Bad Gateway</body></html>", kHtml);
        return true;
      case Misbehaviour::huge_answer: {
        // Well-formed JSON for search and look-up: one long string member.
        const std::string head = mp3 ? "" : R"({"code":200,"filler":")";
        const std::string tail = mp3 ? "" : R"("})";
        const char fill = mp3 ? '\0' : 'x';
        stream(req, res, kHugeSize, mp3 ? kMp3 : kJson,
               [head, tail, fill](std::size_t offset, std::size_t length, httplib::DataSink& sink, int) {
                 return write_padded(head, fill, tail, kHugeSize, offset, length, sink);
               });
        return true;
      }
      default:
        return false;
    }
  }

  void search(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const Misbehaviour mode = current();
    if (answer_alike(mode, req, res, false)) return;

    const std::string key = ascii_lower(req.get_param_value("key"));
    const int pn = positive_or(req.get_param_value("pn"), 1);
    const int rn = positive_or(req.get_param_value("rn"), 30);

    std::vector<const CatalogueTrack*> hits;
    if (!key.empty()) {
      for (const auto& track : catalogue) {
        if (ascii_lower(track.name).find(key) != std::string::npos ||
            ascii_lower(track.artist).find(key) != std::string::npos ||
            ascii_lower(track.album).find(key) != std::string::npos) {
          hits.push_back(&track);
        }
      }
    }
    if (mode == Misbehaviour::empty_list) hits.clear();

    Json list = Json::array();
    const std::size_t first = static_cast<std::size_t>(pn - 1) * rn;
    for (std::size_t i = first; i < hits.size() && i < first + rn; ++i) {
      list.push_back(track_json(*hits[i], mode));
    }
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
    if (mode == Misbehaviour::data_is_array) {
      body["data"] = std::move(list);
    } else if (mode != Misbehaviour::missing_data) {
      Json data;
      data["total"] = std::to_string(hits.size());
      if (mode != Misbehaviour::missing_list) data["list"] = std::move(list);
      body["data"] = std::move(data);
    }
    body["msg"] = "success";
    body["profileId"] = "site";
    body["reqId"] = req.get_param_value("reqId");
    body["tId"] = "";

    // A 500 still carries a well-formed answer, so only the status tells.
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    deliver(req, res, mode, std::make_shared<const std::string>(dump(body)), kJson);
  }

  void look_up(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const Misbehaviour mode = current();
    if (answer_alike(mode, req, res, false)) return;

    const std::string rid = req.get_param_value("rid");
    const CatalogueTrack* track = all_digits(rid) ? find(std::stoll(rid)) : nullptr;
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
        std::lock_guard lock(mutex);
        body["url"] =
            has_url_override ? url_override : base_url() + "/mp3/" + std::to_string(track->rid) + ".mp3";
      }
    }
    if (mode == Misbehaviour::http_500_json) res.status = 500;
    deliver(req, res, mode, std::make_shared<const std::string>(dump(body)), kJson);
  }

  void mp3(const httplib::Request& req, httplib::Response& res) {
    pause_if_slow();
    const std::string rid_text = req.matches[1];
    const std::int64_t rid = all_digits(rid_text) ? std::stoll(rid_text) : -1;
    std::chrono::milliseconds own_delay{0};
    {
      std::lock_guard lock(mutex);
      auto it = mp3_delays.find(rid);
      if (it != mp3_delays.end()) own_delay = it->second;
    }
    pause(own_delay);

    const Misbehaviour mode = current();
    if (answer_alike(mode, req, res, true)) return;
    auto bytes = mp3s.find(rid);
    if (bytes == mp3s.end() || mode == Misbehaviour::mp3_not_found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (mode == Misbehaviour::mp3_not_mp3) {
      res.set_content("This is not the audio you are looking for.\n", "text/plain");
      return;
    }
    std::function<void()> finished;
    // Only an answer with the whole file completes a download.
    if (req.ranges.empty()) {
      finished = [this, rid] {
        std::lock_guard lock(mutex);
        completed.push_back(rid);
      };
    }
    deliver(req, res, mode == Misbehaviour::mp3_cut_short ? Misbehaviour::body_cut_short : mode,
            bytes->second, kMp3, std::move(finished));
  }
};

StandIn::StandIn(std::vector<CatalogueTrack> catalogue) : StandIn(0, std::move(catalogue)) {}

StandIn::StandIn(int port, std::vector<CatalogueTrack> catalogue) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.catalogue = std::move(catalogue);
  std::map<std::string, int> album_sizes;
  for (const auto& track : impl.catalogue) {
    impl.mp3s.emplace(track.rid, tone_bytes(track.tone_file));
    impl.track_numbers.emplace(track.rid, ++album_sizes[track.album]);
  }

  auto& server = impl.server;
  // Enough workers for a dozen slow downloads at once plus the odd search.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Short keep-alive: an idle client connection holds a worker, and the
  // server waits for it on shutdown.
  server.set_keep_alive_timeout(1);
  // Plain SO_REUSEADDR: an explicitly requested port that is taken must
  // fail rather than be shared.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response&) {
    impl.record(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/api/www/search/searchMusicBykeyWord",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.search(req, res); });
  server.Get("/url",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.look_up(req, res); });
  server.Get(R"(/mp3/(\d+)\.mp3)",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.mp3(req, res); });

  if (port == 0) {
    impl.port = server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) throw std::runtime_error("127.0.0.1: cannot bind");
  } else {
    if (!server.bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("127.0.0.1:" + std::to_string(port) + ": cannot bind");
    }
    impl.port = port;
  }

  impl.thread = std::thread([&impl] {
    impl.server.listen_after_bind();
    impl.listen_returned = true;
  });
  // stop() is a no-op until the server runs, so do not hand out a stand-in
  // that could not be stopped.
  while (!server.is_running() && !impl.listen_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (impl.listen_returned) {
    impl.thread.join();
    throw std::runtime_error("127.0.0.1:" + std::to_string(impl.port) + ": cannot listen");
  }
}

StandIn::~StandIn() {
  stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int StandIn::port() const { return impl_->port; }

std::string StandIn::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void StandIn::set_misbehaviour(Misbehaviour misbehaviour) {
  std::lock_guard lock(impl_->mutex);
  impl_->misbehaviour = misbehaviour;
}

void StandIn::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->delay = delay;
}

void StandIn::set_mp3_delay(std::int64_t rid, std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  if (delay.count() <= 0) {
    impl_->mp3_delays.erase(rid);
  } else {
    impl_->mp3_delays[rid] = delay;
  }
}

void StandIn::set_url_override(std::string url) {
  std::lock_guard lock(impl_->mutex);
  impl_->url_override = std::move(url);
  impl_->has_url_override = true;
}

std::vector<RecordedRequest> StandIn::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

void StandIn::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

std::vector<std::int64_t> StandIn::completed_mp3s() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->completed;
}

std::string StandIn::mp3_url(std::int64_t rid) const {
  return "http://" + host() + "/mp3/" + std::to_string(rid) + ".mp3";
}

std::string StandIn::mp3_bytes(std::int64_t rid) const {
  auto it = impl_->mp3s.find(rid);
  return it == impl_->mp3s.end() ? std::string() : *it->second;
}

void StandIn::wait() {
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait(lock, [&] { return impl_->stopping; });
}

void StandIn::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (int sock : impl_->streaming) ::shutdown(sock, SHUT_RDWR);
  }
  impl_->changed.notify_all();
  // httplib asserts on a second stop of the same server.
  if (!impl_->server_stopped.exchange(true)) impl_->server.stop();
}

// RawCapture ---------------------------------------------------------------

struct RawCapture::Impl {
  int status = 200;
  std::string body;
  int listener = -1;
  int wake[2] = {-1, -1};  // written to on shutdown, polled with everything
  int port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  std::vector<std::string> heads;

  // Waits until `fd` is readable; false when shutting down or timed out.
  bool readable(int fd, int timeout_ms) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      int ready = ::poll(fds, 2, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      return (fds[1].revents & POLLIN) == 0;
    }
  }

  void serve(int client) {
    std::string head;
    char buffer[4096];
    std::size_t end = std::string::npos;
    while (end == std::string::npos && head.size() < 1 << 20) {
      if (!readable(client, 5000)) return;
      ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<std::size_t>(got));
      end = head.find("\r\n\r\n");
    }
    if (end == std::string::npos) return;
    head.resize(end + 4);
    {
      std::lock_guard lock(mutex);
      heads.push_back(head);
    }

    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) +
        " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < answer.size()) {
      ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    // Let the client see the end of the answer before closing; closing with
    // unread request bytes would reset the connection and lose the answer.
    ::shutdown(client, SHUT_WR);
    while (readable(client, 200) && ::recv(client, buffer, sizeof(buffer), 0) > 0) {
    }
  }

  void run() {
    while (readable(listener, -1)) {
      int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      serve(client);
      ::close(client);
    }
  }
};

RawCapture::RawCapture(int status, std::string body) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.status = status;
  impl.body = std::move(body);

  if (::pipe2(impl.wake, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  impl.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (impl.listener < 0 ||
      ::bind(impl.listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(impl.listener, 16) != 0 ||
      ::getsockname(impl.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string why = std::strerror(errno);
    if (impl.listener >= 0) ::close(impl.listener);
    ::close(impl.wake[0]);
    ::close(impl.wake[1]);
    throw std::runtime_error("127.0.0.1: cannot listen: " + why);
  }
  impl.port = ntohs(address.sin_port);
  impl.thread = std::thread([&impl] { impl.run(); });
}

RawCapture::~RawCapture() {
  const char byte = 0;
  while (::write(impl_->wake[1], &byte, 1) < 0 && errno == EINTR) {
  }
  impl_->thread.join();
  ::close(impl_->listener);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

int RawCapture::port() const { return impl_->port; }

std::string RawCapture::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::vector<std::string> RawCapture::request_heads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->heads;
}

}  // namespace standin
