// A resolver for the built program under test, put in front of the C library's with LD_PRELOAD:
// every host name a part of the program looks up (the Qt network, the web engine, the media
// player) is appended as one line to the file named by CORVANE_TEST_HOST_LOG, and only loopback
// names and addresses resolve. Connections to any address off this machine are refused too, so a
// part with a resolver of its own cannot leave the machine either.
//
// With CORVANE_TEST_HOST_ANSWER set (to a loopback address), every other name resolves to that
// address instead of failing, so that the program's requests reach the test's own servers there;
// and with CORVANE_TEST_CONNECT_LOG set, every connection the program opens over the network
// (TCP or UDP, its address and port) is appended to that file as "tcp 127.0.0.1:443".
//
// The web engine reads the system's resolver settings to run its own DNS client; failing that read
// sends it to the system resolver, that is to the lookups recorded here.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void appendLine(const char *variable, const char *name)
{
    const char *path = std::getenv(variable);
    if (!path || !name)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line: appends of this size never interleave between threads or processes.
    char line[512];
    size_t size = std::strlen(name);
    if (size > sizeof(line) - 1)
        size = sizeof(line) - 1;
    std::memcpy(line, name, size);
    line[size] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, line, size + 1);
    ::close(fd);
}

void record(const char *name) { appendLine("CORVANE_TEST_HOST_LOG", name); }

// One connection's kind, address and port, as a line of the connection log.
void recordConnection(int fd, const sockaddr *address, socklen_t length)
{
    if (!address || !std::getenv("CORVANE_TEST_CONNECT_LOG"))
        return;
    char host[INET6_ADDRSTRLEN] = {};
    unsigned port = 0;
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof(host));
        port = ntohs(v4->sin_port);
    } else if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof(host));
        port = ntohs(v6->sin6_port);
    } else {
        return; // local sockets
    }
    int type = 0;
    socklen_t size = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0)
        type = 0;
    char line[128];
    std::snprintf(line, sizeof(line), "%s %s:%u", type == SOCK_DGRAM ? "udp" : "tcp", host, port);
    appendLine("CORVANE_TEST_CONNECT_LOG", line);
}

bool loopbackName(const char *name)
{
    if (!name)
        return true; // the local host's own addresses (a listening socket)
    if (strcasecmp(name, "localhost") == 0)
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name, &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name, &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    return false;
}

bool loopbackAddress(const sockaddr *address, socklen_t length)
{
    if (!address)
        return true;
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
            return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return v6->sin6_addr.s6_addr[12] == 127;
        return false;
    }
    return true; // local sockets and the rest
}

template <typename F>
F next(const char *symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" {

int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    using Real = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const Real real = next<Real>("getaddrinfo");
    if (!loopbackName(node)) {
        record(node);
        const char *answer = std::getenv("CORVANE_TEST_HOST_ANSWER");
        if (!answer || !loopbackName(answer) || !real)
            return EAI_NONAME;
        // The answer's own family only: a name asked for another family has no address.
        addrinfo asked = hints ? *hints : addrinfo{};
        asked.ai_flags &= ~(AI_CANONNAME | AI_ADDRCONFIG);
        asked.ai_flags |= AI_NUMERICHOST;
        return real(answer, service, &asked, result);
    }
    return real ? real(node, service, hints, result) : EAI_FAIL;
}

hostent *gethostbyname(const char *name)
{
    record(name);
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

hostent *gethostbyname2(const char *name, int)
{
    record(name);
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

int gethostbyname_r(const char *name, hostent *, char *, size_t, hostent **result, int *error)
{
    record(name);
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return ENOENT;
}

int gethostbyname2_r(const char *name, int, hostent *, char *, size_t, hostent **result, int *error)
{
    record(name);
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return ENOENT;
}

// No resolver settings: nothing runs a DNS client of its own (the argument is the C library's
// resolver state, left alone).
int __res_ninit(void *)
{
    return -1;
}

int res_ninit(void *)
{
    return -1;
}

int connect(int fd, const sockaddr *address, socklen_t length)
{
    recordConnection(fd, address, length);
    if (!loopbackAddress(address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    using Real = int (*)(int, const sockaddr *, socklen_t);
    static const Real real = next<Real>("connect");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, address, length);
}

ssize_t sendto(int fd, const void *data, size_t size, int flags, const sockaddr *address, socklen_t length)
{
    recordConnection(fd, address, length);
    if (!loopbackAddress(address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    using Real = ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t);
    static const Real real = next<Real>("sendto");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, data, size, flags, address, length);
}

} // extern "C"
