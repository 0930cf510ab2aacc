#include "http/server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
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
using Reply = bhttp::response<bhttp::string_body>;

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
  asio::io_context io{1};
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

Reply toReply(Response& response, unsigned version, bool keepAlive) {
  Reply reply;
  reply.version(version);
  reply.result(response.status);
  for (const auto& [name, value] : response.headers) reply.insert(name, value);
  if (hasNoBody(response.status)) {
    response.body.clear();
  } else {
    if (!response.body.empty() && reply.find(bhttp::field::content_type) == reply.end())
      reply.set(bhttp::field::content_type, kPlainText);
    reply.content_length(response.body.size());
  }
  reply.body() = std::move(response.body);
  reply.keep_alive(keepAlive);
  return reply;
}

asio::awaitable<error_code> write(beast::tcp_stream& stream, Reply& reply, bool headerOnly,
                                  const ServerOptions& options) {
  if (options.writeTimeout)
    stream.expires_after(*options.writeTimeout);
  else
    stream.expires_never();
  bhttp::response_serializer<bhttp::string_body> serializer(reply);
  auto [error, written] = headerOnly ? co_await bhttp::async_write_header(stream, serializer, tuple)
                                     : co_await bhttp::async_write(stream, serializer, tuple);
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
  Reply reply = toReply(response, 11, false);
  co_await write(stream, reply, false, options);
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

asio::awaitable<void> handle(Server& server, const Route* route, const Request& request,
                             Response& response) {
  if (!route) {
    notFound(response);
    co_return;
  }
  if (!route->mayBlock) {
    route->handler(request, response);
    co_return;
  }
  co_await offThread(server, [&] { route->handler(request, response); });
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
    co_await handle(server, route, request, response);
    Reply reply = toReply(response, message.version(), keepAlive);
    error_code writeError = co_await write(stream, reply, request.method == "HEAD", server.options);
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
