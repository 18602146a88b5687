#include "host/display.h"

#include <allegro.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ending.h"

namespace {

// Connects a new socket to `address` without waiting, and closes it again. Whether a server
// listens there: connected, its queue full (EAGAIN), or (for TCP) not answered yet within a
// quarter of a second.
bool answers(int family, const sockaddr *address, socklen_t length)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool there = connect(fd, address, length) == 0 || errno == EAGAIN;
    if (!there && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        const int ready = poll(&p, 1, 250);
        there = ready == 0 || (ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0);
    }
    close(fd);
    return there;
}

bool local_socket_answers(const std::string &path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() + 1 >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    return answers(AF_UNIX, reinterpret_cast<sockaddr *>(&address), length);
}

bool tcp_answers(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool there = false;
    for (addrinfo *a = found; a && !there; a = a->ai_next)
        there = answers(a->ai_family, a->ai_addr, a->ai_addrlen);
    freeaddrinfo(found);
    return there;
}

// Whether an X server listens where DISPLAY points: on its local socket (the abstract one, or
// the one in /tmp/.X11-unix) or on its TCP port. Asked without waiting for the server.
bool display_listens()
{
    char *host_text = nullptr;
    int number = 0;
    if (!xcb_parse_display(nullptr, &host_text, &number, nullptr))
        return false;
    std::string host = host_text;
    free(host_text);
    for (const char *protocol : {"tcp/", "inet/", "inet6/"})
        if (host.rfind(protocol, 0) == 0)
            return tcp_answers(host.substr(strlen(protocol)), 6000 + number);
    if (host.rfind("unix/", 0) == 0)
        host.erase(0, 5);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return local_socket_answers(path, true) || local_socket_answers(path, false);
    }
    if (host[0] == '/')  // the socket's own path
        return local_socket_answers(host, false);
    return tcp_answers(host, 6000 + number);
}

}  // namespace

DisplayOpening try_display()
{
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) == 0)
        return DisplayOpening::opened;
    // Allegro leaves no reason. A server that listens but turned the client away (its client
    // limit reached) or did not take the connection (its queue full) is busy for a moment;
    // where none listens there is no display.
    return display_listens() ? DisplayOpening::busy : DisplayOpening::missing;
}

DisplayOpening (*host_try_display)() = try_display;

DisplayOpening open_display()
{
    const int64_t give_up_at = clock_now() + kBusyDisplayPatience;
    int64_t pause = 50 * kMillisecond;
    for (;;) {
        const DisplayOpening opening = host_try_display();
        if (opening != DisplayOpening::busy)
            return opening;
        const int64_t now = clock_now();
        if (now >= give_up_at || ending_requested())
            return opening;
        clock_sleep_until(std::min(give_up_at, now + pause));
        pause *= 2;
    }
}

void print_busy_display_error()
{
    printf("Unable to open the game window: the X display is busy (it turned the connection away for %d seconds).\r\n",
           static_cast<int>(kBusyDisplayPatience / kSecond));
}
