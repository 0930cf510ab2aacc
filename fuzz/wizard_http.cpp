// Raw bytes as one connection to the wizard's routes, with a fixed token so that
// inputs can carry the right one, and actions that do nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/ui_server.h"
#include "raw_exchange.h"

namespace {

unsigned short startWizard() {
  auto server = std::make_shared<mirvane::UiServer>();
  server->token = "0123456789abcdef0123456789abcdef";
  server->job = std::make_shared<mirvane::Job>();
  server->info = [] { return boost::json::object{{"version", "fuzz"}}; };
  server->act = [](const std::string&, const mirvane::Options&) {};
  // Serves for the rest of the run.
  static mirvane::RunningUi started = mirvane::startUi(server, std::chrono::milliseconds(2000));
  if (!started.error.empty()) std::abort();
  return started.port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const unsigned short port = startWizard();
  mirvane::fuzz::rawExchange(port, {reinterpret_cast<const char*>(data), size});
  return 0;
}
