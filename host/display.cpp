#include "host/display.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <allegro.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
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
#include <vector>

#include "host/ending.h"

namespace {

// One address an X server may listen on.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

// Where DISPLAY points, read as Xlib reads it: the addresses to try, in Xlib's order, the
// display's number and the screen it names.
struct Target {
    std::vector<Endpoint> endpoints;
    int number = 0;
    int screen = 0;
};

void add_local_socket(Target &target, const std::string &path, bool abstract)
{
    Endpoint e;
    sockaddr_un &address = reinterpret_cast<sockaddr_un &>(e.address);
    address.sun_family = AF_UNIX;
    if (path.size() + 1 >= sizeof address.sun_path)
        return;
    memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    e.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    target.endpoints.push_back(e);
}

void add_tcp_host(Target &target, const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return;
    for (addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endpoint e;
        memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.length = a->ai_addrlen;
        target.endpoints.push_back(e);
    }
    freeaddrinfo(found);
}

// False without DISPLAY or with one Xlib could not read either.
bool find_display(Target &target)
{
    char *host_text = nullptr;
    if (!xcb_parse_display(nullptr, &host_text, &target.number, &target.screen))
        return false;
    std::string host = host_text;
    free(host_text);
    const int port = 6000 + target.number;
    for (const char *protocol : {"tcp/", "inet/", "inet6/"}) {
        if (host.rfind(protocol, 0) == 0) {
            add_tcp_host(target, host.substr(strlen(protocol)), port);
            return true;
        }
    }
    if (host.rfind("unix/", 0) == 0)
        host.erase(0, 5);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(target.number);
        add_local_socket(target, path, true);
        add_local_socket(target, path, false);
    } else if (host[0] == '/') {  // the socket's own path
        add_local_socket(target, host, false);
    } else {
        add_tcp_host(target, host, port);
    }
    return true;
}

// Waits until `fd` is ready for `events`, `deadline` (host clock) passes or the program is
// asked to end, in waits of at most 50 ms so that a request is seen soon however it arrives.
// Returns the events that came, 0 for none.
short wait_on(int fd, short events, int64_t deadline)
{
    for (;;) {
        const int64_t left = deadline - clock_now();
        if (left <= 0 || ending_requested())
            return 0;
        pollfd p = {fd, events, 0};
        const int64_t slice = std::min(left, 50 * kMillisecond);
        const int ready = poll(&p, 1, static_cast<int>((slice + kMillisecond - 1) / kMillisecond));
        if (ready > 0)
            return p.revents;
        if (ready < 0 && errno != EINTR)
            return POLLERR;
    }
}

enum class Reach { connected, full, refused, pending };

// Connects a new non-blocking socket to `e`, waiting no longer than `deadline`. On `connected`
// (and on `pending`, a TCP connection not made by the deadline) `fd` holds the socket.
Reach reach(const Endpoint &e, int64_t deadline, int &fd)
{
    fd = socket(e.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reach::refused;
    if (connect(fd, e.get(), e.length) == 0)
        return Reach::connected;
    Reach result = Reach::refused;
    if (errno == EAGAIN) {  // a local socket's queue is full
        result = Reach::full;
    } else if (errno == EINPROGRESS) {
        if (!wait_on(fd, POLLOUT, deadline))
            return Reach::pending;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return Reach::connected;
    }
    close(fd);
    fd = -1;
    return result;
}

// The MIT-MAGIC-COOKIE-1 entry of the authority file that Xlib would send over `fd`: the peer
// address is the host's name for a local socket or the loopback, else the server's address.
// Empty when there is none.
std::string cookie_for(int fd, int number)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    unsigned short family = FamilyLocal;
    std::string address;
    if (peer.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(peer).sin_addr;
        address.assign(reinterpret_cast<const char *>(&in), 4);
        family = FamilyInternet;
    } else if (peer.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&in6)) {
            address.assign(reinterpret_cast<const char *>(&in6) + 12, 4);
            family = FamilyInternet;
        } else if (!IN6_IS_ADDR_LOOPBACK(&in6)) {
            address.assign(reinterpret_cast<const char *>(&in6), 16);
            family = FamilyInternet6;
        }
    }
    if (family == FamilyInternet && static_cast<unsigned char>(address[0]) == 127)
        family = FamilyLocal;
    if (family == FamilyLocal) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return {};
        address = host;
    }
    const std::string display = std::to_string(number);
    char name[] = "MIT-MAGIC-COOKIE-1";
    char *names[] = {name};
    int name_lengths[] = {static_cast<int>(sizeof name - 1)};
    Xauth *entry = XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                                        static_cast<unsigned short>(display.size()), display.data(), 1, names,
                                        name_lengths);
    if (!entry)
        return {};
    std::string cookie(entry->data, entry->data_length);
    XauDisposeAuth(entry);
    return cookie;
}

void append_padded(std::string &bytes, const std::string &text)
{
    bytes += text;
    bytes.append((4 - text.size() % 4) % 4, '\0');
}

// The connection setup a client opens with: little-endian, protocol 11.0, the authorisation's
// name and data.
std::string setup_request(const std::string &cookie)
{
    const std::string name = cookie.empty() ? "" : "MIT-MAGIC-COOKIE-1";
    std::string bytes = {'l', 0, 11, 0, 0, 0};
    for (size_t n : {name.size(), cookie.size()}) {
        bytes += static_cast<char>(n & 0xFF);
        bytes += static_cast<char>(n >> 8);
    }
    bytes.append(2, '\0');
    append_padded(bytes, name);
    append_padded(bytes, cookie);
    return bytes;
}

// Sends the setup over the connected `fd` and reads the start of the answer.
DisplayAnswer ask(int fd, const Target &target, int64_t deadline)
{
    const std::string request = setup_request(cookie_for(fd, target.number));
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n >= 0)
            sent += static_cast<size_t>(n);
        else if (errno != EAGAIN && errno != EINTR)
            return DisplayAnswer::hung_up;
        else if (!wait_on(fd, POLLOUT, deadline))
            return DisplayAnswer::silent;
    }
    // The answer's first byte: 0 refused, 1 accepted, 2 more authentication wanted. An
    // accepted setup gives the number of screens in its byte 28.
    unsigned char answer[32];
    size_t have = 0;
    while (have < 1 || (answer[0] == 1 && have < 29)) {
        if (!wait_on(fd, POLLIN, deadline))
            return DisplayAnswer::silent;
        const ssize_t n = recv(fd, answer + have, sizeof answer - have, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return DisplayAnswer::hung_up;
        if (n > 0)
            have += static_cast<size_t>(n);
    }
    if (answer[0] == 1 && target.screen >= answer[28])
        return DisplayAnswer::no_screen;
    return DisplayAnswer::answered;
}

// Whether an X server listens where DISPLAY points: a connection to one of its addresses is
// made, or its queue is full, or (for TCP) it is not answered yet within a quarter of a second.
bool display_listens()
{
    Target target;
    if (!find_display(target))
        return false;
    const int64_t deadline = clock_now() + kSecond / 4;
    for (const Endpoint &e : target.endpoints) {
        int fd = -1;
        const Reach r = reach(e, deadline, fd);
        if (fd >= 0)
            close(fd);
        if (r != Reach::refused)
            return true;
    }
    return false;
}

// When open_display's tries end.
int64_t tries_end = 0;

}  // namespace

DisplayAnswer check_display(int64_t deadline, int &connection)
{
    connection = -1;
    Target target;
    if (!find_display(target))
        return DisplayAnswer::none;
    bool full = false;
    for (const Endpoint &e : target.endpoints) {
        int fd = -1;
        const Reach r = reach(e, deadline, fd);
        full = full || r == Reach::full;
        if (r == Reach::pending) {
            close(fd);
            return DisplayAnswer::silent;
        }
        if (r != Reach::connected)
            continue;
        const DisplayAnswer answer = ask(fd, target, deadline);
        if (answer == DisplayAnswer::answered)
            connection = fd;
        else
            close(fd);
        return answer;
    }
    return full ? DisplayAnswer::full : DisplayAnswer::none;
}

DisplayOpening try_display()
{
    // Up to the end of the tries, and however late the try, a tenth of a second at least: a
    // server that hangs up or answers does so at once, one that is silent has had its time.
    const int64_t deadline = std::max(tries_end, clock_now() + kSecond / 10);
    int connection = -1;
    switch (check_display(deadline, connection)) {
    case DisplayAnswer::full:
    case DisplayAnswer::hung_up:
        return DisplayOpening::busy;
    case DisplayAnswer::silent:
        return DisplayOpening::silent;
    case DisplayAnswer::no_screen:
        return DisplayOpening::no_screen;
    case DisplayAnswer::none:
    case DisplayAnswer::answered:
        break;
    }
    const bool installed = install_allegro(SYSTEM_AUTODETECT, &errno, atexit) == 0;
    if (connection >= 0)
        close(connection);
    if (installed)
        return DisplayOpening::opened;
    // Allegro leaves no reason. A server that listens but turned the client away (its client
    // limit reached) or did not take the connection (its queue full) is busy for a moment;
    // where none listens there is no display.
    return display_listens() ? DisplayOpening::busy : DisplayOpening::missing;
}

DisplayOpening (*host_try_display)() = try_display;

DisplayOpening open_display()
{
    tries_end = clock_now() + kBusyDisplayPatience;
    int64_t pause = 50 * kMillisecond;
    for (;;) {
        const DisplayOpening opening = host_try_display();
        if (opening != DisplayOpening::busy)
            return opening;
        const int64_t now = clock_now();
        if (now >= tries_end || ending_requested())
            return opening;
        clock_sleep_until(std::min(tries_end, now + pause));
        pause *= 2;
    }
}

void print_busy_display_error()
{
    printf("Unable to open the game window: the X display is busy (it turned the connection away for %d seconds).\r\n",
           static_cast<int>(kBusyDisplayPatience / kSecond));
}

void print_display_error(DisplayOpening opening)
{
    if (opening == DisplayOpening::busy) {
        print_busy_display_error();
    } else if (opening == DisplayOpening::silent) {
        printf("Unable to open the game window: the X display does not answer.\r\n");
    } else if (opening == DisplayOpening::no_screen) {
        char *host = nullptr;
        int number = 0, screen = 0;
        if (xcb_parse_display(nullptr, &host, &number, &screen))
            free(host);
        printf("Unable to open the game window: the X display has no screen %d.\r\n", screen);
    }
}
