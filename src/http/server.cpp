#include "http/server.h"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detail/socket_types.hpp>  // the socket calls, POSIX's or Winsock's
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <boost/intrusive/list.hpp>
#include <boost/system/errc.hpp>
#include <exception>
#include <memory>
#include <tuple>

#include "http/loopback_socket.h"
#include "http/overwrite.h"
#include "http/serialize.h"
#include "http/unique_fd.h"
#include "http/workers.h"

namespace mirvane::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;
using Clock = std::chrono::steady_clock;

// Everything runs on the one io context, so every object names its executor type
// rather than the type-erased default, which costs a copy and a call through a table
// at every operation.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;
template <class T>
using Task = asio::awaitable<T, Executor>;

constexpr asio::use_awaitable_t<Executor> awaitable;
constexpr auto tuple = asio::as_tuple(awaitable);

// Large enough for any browser's request header, small enough that a peer cannot
// make a connection hold much memory.
constexpr std::size_t kHeaderLimit = 16 * 1024;
// How long the accept loop waits when the process is out of descriptors: long enough
// not to spin, short enough that a freed descriptor is used soon.
constexpr std::chrono::milliseconds kAcceptBackoff{50};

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

// Each connection is on the server's list while it lives, unlinked as it goes, so
// that the last answer finds every one to close.
class Connection;
using LiveHook = boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;
using LiveConnections = boost::intrusive::list<Connection, boost::intrusive::constant_time_size<false>>;

// A connection and its deadline. Moving the deadline costs a clock read; the timer
// wakes at most once per time-out and closes the socket only when the deadline has
// really passed, where a stream with a time-out sets a timer afresh for every read and
// write (docs/benchmarks.md, the "/game" rows and "What the figures led to"). The
// session owns the connection alone, so however it ends, the socket closes with it.
class Connection : public std::enable_shared_from_this<Connection>, public LiveHook {
 public:
  Connection(Socket s, LiveConnections& live) : socket(std::move(s)), timer_(socket.get_executor()) {
    live.push_back(*this);
    error_code ignored;
    socket.non_blocking(true, ignored);  // for the write tried at once
    // Each answer goes out as soon as it is written, as the page waits for it.
    socket.set_option(tcp::no_delay(true), ignored);
  }

  void startWatch(std::chrono::milliseconds timeout) {
    deadline_ = Clock::now() + timeout;
    watch();
  }
  void expireAfter(std::chrono::milliseconds timeout) {
    deadline_ = Clock::now() + timeout;
    if (deadline_ < timer_.expiry()) timer_.cancel();  // the watch sets it again
  }
  void expireNever() { deadline_ = Clock::time_point::max(); }

  Socket socket;

 private:
  void watch() {
    timer_.expires_at(deadline_);
    timer_.async_wait([weak = weak_from_this()](error_code) {
      const auto self = weak.lock();
      if (!self) return;
      if (Clock::now() < self->deadline_) return self->watch();
      error_code ignored;
      self->socket.close(ignored);  // the pending read or write ends with an error
    });
  }

  Timer timer_;
  Clock::time_point deadline_;
};

}  // namespace

// Lives until the io thread and every worker thread are done with it. The io context
// is declared last so that it goes first, taking any suspended connection with it
// while the routes still exist.
struct Server {
  Server(Router r, ServerOptions o) : router(std::move(r)), options(o) {}

  Router router;
  ServerOptions options;
  Workers workers;
  LiveConnections connections;  // on the io thread only
  // Every socket and timer lives on the one io thread, so the reactor may skip its
  // per-descriptor locks; handler threads only post back through the scheduler,
  // which keeps its lock.
  asio::io_context io{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
};

namespace {

// From now on, closing the socket resets the connection rather than ending it in
// order, so that nothing of it stays in TIME_WAIT on this side.
void resetOnClose(Socket& socket) {
  error_code ignored;
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
}

void closeAbortively(Socket& socket) {
  resetOnClose(socket);
  error_code ignored;
  socket.close(ignored);
}

std::string peerHost(const Socket& socket) {
  error_code error;
  auto endpoint = socket.remote_endpoint(error);
  return error ? std::string() : endpoint.address().to_string();
}

std::string_view pathOf(beast::string_view target) {
  return std::string_view(target.data(), target.size()).substr(0, target.find('?'));
}

// Fills the request in place: a connection's request keeps the memory of its strings
// from one request to the next.
void fill(Request& request, bhttp::request<CappedBody>& message) {
  auto view = [](beast::string_view text) { return std::string_view(text.data(), text.size()); };
  overwrite(request.method, view(message.method_string()));
  const std::string_view target = view(message.target());
  const std::size_t query = target.find('?');
  overwrite(request.path, target.substr(0, query));
  overwrite(request.query, query == std::string_view::npos ? std::string_view() : target.substr(query + 1));
  std::size_t count = 0;
  for (const auto& field : message) {
    if (count == request.headers.size()) request.headers.emplace_back();
    auto& [name, value] = request.headers[count++];
    overwrite(name, view(field.name_string()));
    overwrite(value, view(field.value()));
  }
  request.headers.resize(count);
  request.body.swap(message.body().kept);
  request.bodyCut = message.body().cut;
}

// An answer usually fits the socket's send buffer: written at once, it needs no trip
// through the io loop. Only what the socket did not take waits for it to drain.
Task<error_code> write(Connection& connection, std::string_view wire, const ServerOptions& options) {
  error_code error;
  const std::size_t written = connection.socket.write_some(asio::buffer(wire), error);
  if (written == wire.size()) co_return error_code();
  if (error && error != asio::error::would_block) co_return error;
  if (options.writeTimeout)
    connection.expireAfter(*options.writeTimeout);
  else
    connection.expireNever();
  std::tie(error, std::ignore) = co_await asio::async_write(connection.socket, asio::buffer(wire.substr(written)), tuple);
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

Task<void> refuse(Connection& connection, unsigned status, const ServerOptions& options) {
  if (status == 0) co_return;
  Response response;
  response.status = status;
  response.body = status == 431 ? "431 Request Header Fields Too Large" : "400 Bad Request";
  std::string wire;
  serializeResponse(wire, response, {.version = 11, .keepAlive = false, .withBody = true});
  co_await write(connection, wire, options);
}

// Runs work on a worker thread and resumes the calling coroutine on the io thread
// once it is done, so the io thread never waits for it.
Task<void> offThread(Server& server, const std::function<void()>& work) {
  std::exception_ptr failure;
  co_await asio::async_initiate<const asio::use_awaitable_t<Executor>&, void()>(
      [&](auto resume) {
        server.workers.start([&server, busy = asio::make_work_guard(server.io), resume = std::move(resume), &work,
                              &failure]() mutable {
          try {
            work();
          } catch (...) {
            failure = std::current_exception();
          }
          auto executor = asio::get_associated_executor(resume, server.io.get_executor());
          asio::post(executor, std::move(resume));
          busy.reset();
        });
      },
      awaitable);
  if (failure) std::rethrow_exception(failure);
}

// The last answer is out. Its peer, asked to close, reads it and closes (or the read
// time-out passes): a reset sent sooner could overtake the answer. Then every
// connection ends at once, the peers of those kept alive seeing a reset.
Task<void> endServing(Server& server, Connection& asking, bool answered) {
  resetOnClose(asking.socket);  // the time-out's close too
  asking.expireAfter(server.options.readTimeout);
  std::array<char, 512> dropped;
  for (error_code error; answered && !error;)
    std::tie(error, std::ignore) = co_await asking.socket.async_read_some(asio::buffer(dropped), tuple);
  for (Connection& connection : server.connections) closeAbortively(connection.socket);
}

// What the request set going once its answer is out.
void runThen(Server& server, Response& response) {
  if (!response.then) return;
  if (response.thenMayBlock)
    server.workers.start(std::move(response.then));
  else
    response.then();
}

// Asio allocates coroutine frames with aligned_alloc and frees them with free, which
// is right; inlined into this coroutine at -O1, GCC takes the pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
Task<void> session(Server& server, Socket socket) {
  // One of each for the whole connection, so that a request on a kept-alive
  // connection finds the memory it needs already taken.
  Request request;
  Response response;
  std::string wire;
  request.remoteHost = peerHost(socket);
  const auto connection = std::make_shared<Connection>(std::move(socket), server.connections);
  // One deadline for the whole request, also for the idle wait before it.
  connection->startWatch(server.options.readTimeout);
  beast::flat_buffer buffer;
  for (;;) {
    RequestParser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);  // the body rule and the read time-out bound it
    if (auto [error, read] = co_await bhttp::async_read_header(connection->socket, buffer, parser, tuple); error) {
      co_await refuse(*connection, refusalStatus(error), server.options);
      break;
    }
    auto& message = parser.get();
    // Which of two Host headers names the server is anyone's guess, and a check that
    // reads the first could be passed by a request that another reader takes for the
    // second: such a request is no valid one (RFC 9112, section 3.2).
    if (message.count(bhttp::field::host) > 1) {
      co_await refuse(*connection, 400, server.options);
      break;
    }
    const Route* route = server.router.find(pathOf(message.target()));
    message.body().keep = route ? route->bodyLimit : 0;
    if (!parser.is_done()) {
      if (auto [error, read] = co_await bhttp::async_read(connection->socket, buffer, parser, tuple); error) {
        co_await refuse(*connection, refusalStatus(error), server.options);
        break;
      }
    }
    // A handler takes as long as it needs; the write has a time-out of its own.
    connection->expireNever();
    const bool keepAlive = message.keep_alive();
    fill(request, message);
    response.reset();
    if (!route)
      notFound(response);
    else if (!route->mayBlock)
      route->handler(request, response);
    else
      co_await offThread(server, [&] { route->handler(request, response); });
    serializeResponse(wire, response, {.version = message.version(),
                                       .keepAlive = keepAlive && !response.last,
                                       .withBody = request.method != "HEAD"});
    error_code writeError = co_await write(*connection, wire, server.options);
    if (response.last) co_await endServing(server, *connection, !writeError);
    runThen(server, response);
    if (writeError || !keepAlive || response.last) break;
    connection->expireAfter(server.options.readTimeout);
  }
  error_code ignored;
  connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
}

#pragma GCC diagnostic pop

// Asio's names stand for POSIX's codes or Winsock's (WSAEMFILE, WSAENOBUFS), which
// differ in value; the system-wide table (ENFILE) has no Winsock twin.
bool outOfDescriptors(const error_code& error) {
  return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

// The peer gave up before it was accepted; the listener itself is fine.
bool peerGone(const error_code& error) {
  return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
         error == asio::error::interrupted || error == asio::error::try_again ||
         error == asio::error::would_block;
}

Task<void> acceptLoop(Server& server, Acceptor acceptor) {
  Timer backoff(server.io.get_executor());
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

// The address a socket is bound to; none when it cannot be told.
std::optional<sockaddr_storage> localAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  return address;
}

tcp protocolOf(int fd) {
  const auto address = localAddress(fd);
  return address && address->ss_family == AF_INET6 ? tcp::v6() : tcp::v4();
}

// A socket bound to 127.0.0.1:port that no other socket may share, not inherited
// by started programs; closed when the port cannot be bound.
UniqueFd bindLoopback(unsigned short port) {
  UniqueFd fd = exclusiveTcpSocket();
  if (!fd) return fd;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  return fd;
}

}  // namespace

UniqueFd listenLoopback(unsigned short port) {
  UniqueFd fd = bindLoopback(port);
  if (!fd || listen(fd.get(), SOMAXCONN) != 0) return UniqueFd();
  return fd;
}

bool loopbackPortFree(unsigned short port) { return static_cast<bool>(bindLoopback(port)); }

unsigned short boundPort(int listenFd) {
  auto address = localAddress(listenFd);
  if (!address) return 0;
  if (address->ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&*address)->sin_port);
  if (address->ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&*address)->sin6_port);
  return 0;
}

namespace {

// Serves until the io context stops: accepting failed for good (running out of
// descriptors is waited out), or someone stopped it.
void run(Server& server, UniqueFd fd) {
  if (!fd) return;
  Acceptor acceptor(server.io.get_executor());
  error_code error;
  acceptor.assign(protocolOf(fd.get()), fd.get(), error);
  if (error) return;
  fd.release();  // the acceptor's now
  asio::co_spawn(server.io, acceptLoop(server, std::move(acceptor)), [&](std::exception_ptr) { server.io.stop(); });
  server.io.run();
}

}  // namespace

ServerThread::ServerThread(UniqueFd listener, Router router, ServerOptions options)
    : server_(std::make_shared<Server>(std::move(router), options)),
      thread_([server = server_.get(), fd = std::move(listener)]() mutable { run(*server, std::move(fd)); }) {}

void ServerThread::stop() {
  if (!server_) return;
  server_->io.stop();
  thread_.join();
  server_->workers.joinAll();
  server_.reset();
}

}  // namespace mirvane::http
