// The HTML reader helper: parses the page on its standard input and writes the compact tree
// (platform/htmlwire.h) to its standard output. The program starts it for every page it parses, so
// that the system caps what a parse may take: the address space given as the first argument and the
// processor seconds as the second, both set before a byte of the page is read. A parse past either
// ends this process, and its memory with it; the program also kills it on a deadline or when the
// parse's owner stops it.

#include "platform/htmlwire.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit capped{value, value};
    return setrlimit(resource, &capped) == 0;
}

bool writeAll(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, data.data(), data.size());
        if (wrote <= 0)
            return false;
        data.remove_prefix(std::size_t(wrote));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Dies with the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 3;
    if (argc != 3)
        return 2;
    const unsigned long long addressSpace = std::strtoull(argv[1], nullptr, 10);
    const unsigned long long seconds = std::strtoull(argv[2], nullptr, 10);
    if (addressSpace == 0 || seconds == 0 || !limit(RLIMIT_AS, addressSpace) || !limit(RLIMIT_CPU, seconds)
        || !limit(RLIMIT_CORE, 0))
        return 2;
    std::string page;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0)
            return 2;
        if (got == 0)
            break;
        page.append(buffer, std::size_t(got));
    }
    corvane::platform::htmlwire::write(page.data(), page.size(), writeAll, false);
    // The tree is left to the exit.
    _exit(0);
}
