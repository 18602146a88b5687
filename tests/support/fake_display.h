// Sockets where an X display number points, for the tests of opening the display: the abstract
// local socket that Xlib tries first, and one of the tests' own that no X server answers on.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

// The abstract socket of display :number ("\0/tmp/.X11-unix/X<number>"); returns its length.
inline socklen_t display_socket(int number, sockaddr_un &address)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, path.data(), path.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

// Listens with `backlog` at the first display number from `first` on that nothing else holds
// (no lock file, no socket file, the abstract name free). Returns the socket (-1 when none was
// free among a thousand) and sets `number`.
inline int listen_as_display(int backlog, int first, int &number)
{
    for (number = first; number < first + 1000; number++) {
        const std::string n = std::to_string(number);
        if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 || access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0)
            continue;
        sockaddr_un address;
        const socklen_t length = display_socket(number, address);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && listen(fd, backlog) == 0)
            return fd;
        close(fd);
    }
    return -1;
}

// Connects new sockets to display :number without waiting until its queue is full (a few
// thousand at most); returns how many it took (their sockets are added to `taken`).
template <typename Sockets>
int fill_display_queue(int number, Sockets &taken)
{
    sockaddr_un address;
    const socklen_t length = display_socket(number, address);
    for (int n = 0;; n++) {
        if (n == 4096)
            return n;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
            close(fd);
            return n;
        }
        taken.push_back(fd);
    }
}
