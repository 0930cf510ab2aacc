// The server's descriptors as POSIX sees them: the accept loop when the process runs
// out of them, and the listener kept from started programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "http/server.h"
#include "support/loopback.h"

namespace mirvane::http {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::RunningServer;

constexpr const char* kGetText = "GET /text HTTP/1.1\r\nHost: x\r\n\r\n";

Router helloRouter() {
  Router router;
  router.exact.push_back({"/text", {[](const Request&, Response& response) { response.body = "hello"; }}});
  return router;
}

TEST(HttpServerDescriptors, AcceptLoopSurvivesRunningOutOfDescriptors) {
  RunningServer server(helloRouter(), {2000ms, 2000ms});
  ASSERT_EQ(test::exchange(server.port(), kGetText).body, "hello");  // serving by now
  RawConnection connection;  // its descriptor exists before they run out
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  // The kernel completes the connection; the server's accept fails with EMFILE.
  EXPECT_TRUE(connection.connect(server.port()));
  std::this_thread::sleep_for(200ms);
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  connection.send(kGetText);
  EXPECT_EQ(connection.read().body, "hello");
}

TEST(HttpListener, LoopbackListenerIsNotInherited) {
  const UniqueFd listener = listenLoopback(0);
  ASSERT_TRUE(listener);
  EXPECT_TRUE(fcntl(listener.get(), F_GETFD) & FD_CLOEXEC);
}

}  // namespace
}  // namespace mirvane::http
