// The HTML reader helper: parses the page on its standard input and writes the compact tree
// (platform/htmlwire.h) to its standard output. The program starts it for every page it parses, so
// that the system caps what a parse may take: the address space given as the first argument and the
// processor seconds as the second, both set before a byte of the page is read. Within the address
// space the tree builder has a budget of its own (htmlwire.cpp), past which the parse ends with
// exit status 4 and nothing written; a parse past the processor time ends this process, and its
// memory with it. The program also kills it on a deadline or when the parse's owner stops it.

#include "platform/htmlwire.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit capped{value, value};
    return setrlimit(resource, &capped) == 0;
}

// A whole decimal number from 1 to most, digits only: no sign (which would wrap to the largest
// value, the system's "no limit"), no trailing text, nothing past most.
unsigned long long numberIn(const char *text, unsigned long long most)
{
    unsigned long long value = 0;
    if (*text == 0)
        return 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return 0;
        const unsigned digit = unsigned(*text - '0');
        if (value > (most - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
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

// The page as the program hands it over, a memory file: mapped, so that it takes its own size and
// no copy. Anything else on the input is read to its end into copy.
bool readPage(std::string &copy, std::string_view &page)
{
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        void *mapped = ::mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
        if (mapped != MAP_FAILED) {
            page = {static_cast<const char *>(mapped), std::size_t(status.st_size)};
            return true;
        }
    }
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        copy.append(buffer, std::size_t(got));
    }
    page = copy;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    // Dies with the program that started it, which names itself: had it gone before this line, the
    // helper would have been handed to another process (the system's first, or whichever one
    // adopts orphans there, a session manager or a container's init) and no signal would come.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const unsigned long long parent = numberIn(argv[3], 0x7fffffff);
    if (parent == 0 || getppid() != pid_t(parent))
        return 3;
    // Limits the system can hold: at most 1 TiB of address space and a day of processor time.
    const unsigned long long addressSpace = numberIn(argv[1], 1ULL << 40);
    const unsigned long long seconds = numberIn(argv[2], 24 * 60 * 60);
    if (addressSpace == 0 || seconds == 0 || !limit(RLIMIT_AS, addressSpace) || !limit(RLIMIT_CPU, seconds)
        || !limit(RLIMIT_CORE, 0))
        return 2;
    std::string copy;
    std::string_view page;
    if (!readPage(copy, page))
        return 2;
    // What the address space leaves beside the page and this program is the tree builder's.
    const std::size_t taken = page.size() + corvane::platform::htmlwire::kProcessReserve;
    if (taken >= addressSpace)
        return 4;
    if (!corvane::platform::htmlwire::write(page.data(), page.size(), std::size_t(addressSpace - taken), 0, writeAll,
                                            false))
        return 4;
    // The tree is left to the exit.
    _exit(0);
}
