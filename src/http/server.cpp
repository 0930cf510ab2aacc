#include "http/server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <exception>
#include <memory>
#include <thread>

namespace mirvane::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;

constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

// Large enough for any browser's request header, small enough that a peer cannot
// make a connection hold much memory.
constexpr std::size_t kHeaderLimit = 16 * 1024;
// How long the accept loop waits when the process is out of descriptors: long enough
// not to spin, short enough that a freed descriptor is used soon.
constexpr std::chrono::milliseconds kAcceptBackoff{50};
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// A request body that keeps its first `keep` bytes and reads and drops the rest, so
// an oversized body is drained within the read time-out rather than refused.
struct CappedBody {
  struct value_type {
    std::string kept;
    std::size_t keep = 0;
    bool cut = false;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>&, error_code& error) { error = {}; }

    template <class Buffers>
    std::size_t put(const Buffers& buffers, error_code& error) {
      error = {};
      std::size_t taken = 0;
      for (auto buffer : beast::buffers_range_ref(buffers)) {
        std::size_t room = body_.keep - std::min(body_.keep, body_.kept.size());
        std::size_t kept = std::min(room, buffer.size());
        body_.kept.append(static_cast<const char*>(buffer.data()), kept);
        body_.cut = body_.cut || kept < buffer.size();
        taken += buffer.size();
      }
      return taken;
    }

    void finish(error_code& error) { error = {}; }

   private:
    value_type& body_;
  };
};

using RequestParser = bhttp::request_parser<CappedBody>;

// Lives as long as the io thread or a handler thread may use it. The io context is
// declared last so that it goes first, taking any suspended connection with it while
// the routes still exist.
struct Server : std::enable_shared_from_this<Server> {
  Server(Router r, ServerOptions o) : router(std::move(r)), options(o) {}

  const Route* find(std::string_view path) const {
    for (const auto& [routePath, route] : router.exact)
      if (routePath == path) return &route;
    return router.fallback ? &*router.fallback : nullptr;
  }

  Router router;
  ServerOptions options;
  // Every socket and timer lives on the one io thread, so the reactor may skip its
  // per-descriptor locks; handler threads only post back through the scheduler,
  // which keeps its lock.
  asio::io_context io{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
};

std::string peerHost(const tcp::socket& socket) {
  error_code error;
  auto endpoint = socket.remote_endpoint(error);
  return error ? std::string() : endpoint.address().to_string();
}

std::string_view pathOf(beast::string_view target) {
  return std::string_view(target.data(), target.size()).substr(0, target.find('?'));
}

Request toRequest(bhttp::request<CappedBody>& message, std::string remoteHost) {
  Request request;
  request.method = std::string(message.method_string());
  std::string_view target(message.target().data(), message.target().size());
  request.path = std::string(pathOf(message.target()));
  if (std::size_t query = target.find('?'); query != std::string_view::npos)
    request.query = std::string(target.substr(query + 1));
  request.remoteHost = std::move(remoteHost);
  for (const auto& field : message)
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  request.body = std::move(message.body().kept);
  request.bodyCut = message.body().cut;
  return request;
}

bool hasNoBody(unsigned status) { return status < 200 || status == 204 || status == 304; }

bool hasHeader(const Response& response, std::string_view name) {
  return std::any_of(response.headers.begin(), response.headers.end(),
                     [&](const auto& header) { return beast::iequals(header.first, name); });
}

// Completes the response as the server contract says (the default content type, the
// length, no body where none may be sent) and gives its status line and header
// block. Written by hand rather than through Beast's field container, which
// allocates a node per header: on "/game" that cost more than the rest of a request.
std::string headOf(Response& response, unsigned version, bool keepAlive) {
  std::string head = "HTTP/";
  head.reserve(256);
  head += {static_cast<char>('0' + version / 10), '.', static_cast<char>('0' + version % 10), ' '};
  head += std::to_string(response.status);
  head += ' ';
  const auto reason = bhttp::obsolete_reason(bhttp::int_to_status(response.status));
  head.append(reason.data(), reason.size());
  head += "\r\n";
  auto add = [&head](std::string_view name, std::string_view value) {
    head.append(name).append(": ").append(value).append("\r\n");
  };
  for (const auto& [name, value] : response.headers) add(name, value);
  if (hasNoBody(response.status)) {
    response.body.clear();
  } else {
    if (!response.body.empty() && !hasHeader(response, "Content-Type")) add("Content-Type", kPlainText);
    add("Content-Length", std::to_string(response.body.size()));
  }
  // What HTTP/1.1 assumes needs no word; what it does not, does.
  if (version >= 11 && !keepAlive) add("Connection", "close");
  if (version < 11 && keepAlive) add("Connection", "keep-alive");
  head += "\r\n";
  return head;
}

asio::awaitable<error_code> write(beast::tcp_stream& stream, const std::string& head, std::string_view body,
                                  const ServerOptions& options) {
  if (options.writeTimeout)
    stream.expires_after(*options.writeTimeout);
  else
    stream.expires_never();
  const std::array buffers{asio::buffer(head), asio::buffer(body.data(), body.size())};
  auto [error, written] = co_await asio::async_write(stream, buffers, tuple);
  co_return error;
}

// The answer to a request that could not be read, or 0 when the peer gets none: it
// went away, went silent, or sent nothing.
unsigned refusalStatus(const error_code& error) {
  if (error == bhttp::error::header_limit) return 431;
  if (error.category() != error_code(bhttp::error::bad_method).category()) return 0;
  if (error == bhttp::error::end_of_stream || error == bhttp::error::partial_message) return 0;
  return 400;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, const error_code& error,
                             const ServerOptions& options) {
  unsigned status = refusalStatus(error);
  if (status == 0) co_return;
  Response response;
  response.status = status;
  response.body = status == 431 ? "431 Request Header Fields Too Large" : "400 Bad Request";
  const std::string head = headOf(response, 11, false);
  co_await write(stream, head, response.body, options);
}

// Runs work on a thread of its own and resumes the calling coroutine on the io
// thread once it is done, so the io thread never waits for it.
asio::awaitable<void> offThread(Server& server, const std::function<void()>& work) {
  std::exception_ptr failure;
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [&](auto resume) {
        std::thread([keep = server.shared_from_this(), busy = asio::make_work_guard(server.io),
                     resume = std::move(resume), &work, &failure]() mutable {
          try {
            work();
          } catch (...) {
            failure = std::current_exception();
          }
          auto executor = asio::get_associated_executor(resume, keep->io.get_executor());
          asio::post(executor, std::move(resume));
        }).detach();
      },
      asio::use_awaitable);
  if (failure) std::rethrow_exception(failure);
}

asio::awaitable<void> session(Server& server, tcp::socket socket) {
  std::string remoteHost = peerHost(socket);
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  for (;;) {
    RequestParser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);  // the body rule and the read time-out bound it
    // One deadline for the whole request, also for the idle wait before it.
    stream.expires_after(server.options.readTimeout);
    if (auto [error, read] = co_await bhttp::async_read_header(stream, buffer, parser, tuple); error) {
      co_await refuse(stream, error, server.options);
      break;
    }
    auto& message = parser.get();
    const Route* route = server.find(pathOf(message.target()));
    message.body().keep = route ? route->bodyLimit : 0;
    if (!parser.is_done()) {
      if (auto [error, read] = co_await bhttp::async_read(stream, buffer, parser, tuple); error) {
        co_await refuse(stream, error, server.options);
        break;
      }
    }
    const bool keepAlive = message.keep_alive();
    const Request request = toRequest(message, remoteHost);
    Response response;
    response.headers.reserve(8);  // room for every header the routes set, in one allocation
    if (!route)
      notFound(response);
    else if (!route->mayBlock)
      route->handler(request, response);
    else
      co_await offThread(server, [&] { route->handler(request, response); });
    const std::string head = headOf(response, message.version(), keepAlive);
    const std::string_view body = request.method == "HEAD" ? std::string_view() : response.body;
    error_code writeError = co_await write(stream, head, body, server.options);
    if (response.then) response.then();
    if (writeError || !keepAlive) break;
  }
  error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

bool outOfDescriptors(const error_code& error) {
  if (error.category() != asio::error::get_system_category()) return false;
  int code = error.value();
  return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// The peer gave up before it was accepted; the listener itself is fine.
bool peerGone(const error_code& error) {
  return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
         error == asio::error::interrupted || error == asio::error::try_again ||
         error == asio::error::would_block;
}

asio::awaitable<void> acceptLoop(Server& server, tcp::acceptor& acceptor) {
  asio::steady_timer backoff(server.io);
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(tuple);
    if (!error) {
      // A handler that throws costs its connection, never the server.
      asio::co_spawn(server.io, session(server, std::move(socket)), [](std::exception_ptr) {});
    } else if (outOfDescriptors(error)) {
      backoff.expires_after(kAcceptBackoff);
      co_await backoff.async_wait(tuple);
    } else if (!peerGone(error)) {
      co_return;
    }
  }
}

tcp protocolOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_INET6)
    return tcp::v6();
  return tcp::v4();
}

}  // namespace

int listenLoopback(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

unsigned short boundPort(int listenFd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

void serve(int listenFd, Router router, ServerOptions options) {
  // The acceptor owns a duplicate, so the caller's socket stays open when it goes.
  int fd = fcntl(listenFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  auto server = std::make_shared<Server>(std::move(router), options);
  tcp::acceptor acceptor(server->io);
  error_code error;
  acceptor.assign(protocolOf(fd), fd, error);
  if (error) {
    ::close(fd);
    return;
  }
  asio::co_spawn(server->io, acceptLoop(*server, acceptor), [&](std::exception_ptr) { server->io.stop(); });
  server->io.run();
}

}  // namespace mirvane::http
