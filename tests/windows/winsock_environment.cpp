// Winsock is started once for the whole test program, as the program's entry starts it.
#include <gtest/gtest.h>
#include <winsock2.h>

namespace {

class Winsock : public testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override { WSACleanup(); }
};

[[maybe_unused]] testing::Environment* const kWinsock = testing::AddGlobalTestEnvironment(new Winsock);

}  // namespace
