// The content host of the shaped-link benchmark's real layout
// (scripts/bench-links.sh): serves the files of FOLDER under /mp3/ over
// HTTPS on 127.0.0.1:PORT, TLS 1.3 only, Range requests included, and keeps
// connections alive as content servers do. OpenSSL's own key exchange
// groups, as a web server's: a server held to one group (socat's P-256)
// makes a client that offers X25519 first pay a round trip more.
//   content_host CERTIFICATE KEY FOLDER PORT
#include <httplib.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: content_host CERTIFICATE KEY FOLDER PORT\n");
    return 2;
  }
  httplib::SSLServer server(argv[1], argv[2]);
  if (!server.is_valid() || SSL_CTX_set_min_proto_version(server.ssl_context(), TLS1_3_VERSION) != 1) {
    std::fprintf(stderr, "content_host: cannot set up TLS with %s and %s\n", argv[1], argv[2]);
    return 1;
  }
  if (!server.set_mount_point("/mp3", argv[3])) {
    std::fprintf(stderr, "content_host: no folder %s\n", argv[3]);
    return 1;
  }
  constexpr time_t kKeptAliveSeconds = 60;
  server.set_keep_alive_timeout(kKeptAliveSeconds);
  server.set_tcp_nodelay(true);
  const int port = std::stoi(argv[4]);
  if (!server.bind_to_port("127.0.0.1", port)) {
    std::fprintf(stderr, "content_host: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("content host listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
