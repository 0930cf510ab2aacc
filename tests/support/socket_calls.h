#pragma once
// The socket calls of the tests' raw client, whose form differs between POSIX and
// Winsock: each platform's folder defines them. Sockets are held as the program
// holds them, in the int of a descriptor.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace mirvane::test {

// A TCP socket over IPv4, not connected yet; negative when none could be made.
int tcpSocket();
// Binds the socket to a local source address ("127.0.0.2"), any port.
bool bindSource(int fd, const char* address);
bool connectLoopback(int fd, unsigned short port);
// Whether all the bytes went out in one send; a peer that is gone raises no signal.
bool sendAll(int fd, std::string_view bytes);
// Whether bytes (or the end) can be read within wait.
bool readable(int fd, std::chrono::milliseconds wait);
// The bytes read into buffer; 0 at the end, negative on an error.
long receiveSome(int fd, char* buffer, std::size_t size);
// The bytes that have arrived and wait to be read; negative on an error.
long queuedBytes(int fd);

}  // namespace mirvane::test
