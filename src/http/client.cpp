#include "http/client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <exception>

namespace mirvane::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// An awaited operation hands back its error in a tuple instead of throwing, so each step can turn
// it into an empty result.
constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<std::optional<unsigned>> fetchStatus(unsigned short port, std::string target, std::vector<Field> headers,
                                                     std::chrono::milliseconds timeout) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  // Set once: the deadline is absolute and spans every step below. The endpoint is
  // built directly, so no resolver (and no resolver thread) is involved.
  stream.expires_after(timeout);
  if (auto [error] = co_await stream.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), tuple);
      error)
    co_return std::nullopt;

  bhttp::request<bhttp::empty_body> request(bhttp::verb::get, target, 11);
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  // set replaces a field of the same name: a repeated name keeps its last value, and a Host given
  // here wins over the one above.
  for (const auto& [name, value] : headers) request.set(name, value);
  if (auto [error, written] = co_await bhttp::async_write(stream, request, tuple); error) co_return std::nullopt;

  beast::flat_buffer buffer;
  // Only the header is read through this parser, so a body in the answer does not matter, although
  // empty_body would reject one.
  bhttp::response_parser<bhttp::empty_body> parser;
  if (auto [error, read] = co_await bhttp::async_read_header(stream, buffer, parser, tuple); error)
    co_return std::nullopt;
  co_return parser.get().result_int();
}

}  // namespace

std::optional<unsigned> loopbackGet(unsigned short port, std::string_view target, const std::vector<Field>& headers,
                                    std::chrono::milliseconds timeout) {
  asio::io_context io{1};
  std::optional<unsigned> status;
  asio::co_spawn(io, fetchStatus(port, std::string(target), headers, timeout),
                 [&](std::exception_ptr failure, std::optional<unsigned> result) {
                   // An exception from the coroutine leaves status empty and does not reach the
                   // caller.
                   if (!failure) status = result;
                 });
  io.run();
  return status;
}

}  // namespace mirvane::http
