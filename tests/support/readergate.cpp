// The test folders' gate in front of the HTML reader helper (readergate.h). A parse that a test
// means to end while it runs holds here instead of racing the real helper's work, which a fast
// machine finishes (or gives up as too complex) before the test sees it under way.

#include "support/readergate.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    // Dies with the test that started it, as the real helper does.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 4 || getppid() != pid_t(std::strtol(argv[3], nullptr, 10)))
        return 3;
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
    if (page.find(corvane::testsupport::kHoldTheReader) != std::string::npos) {
        prctl(PR_SET_NAME, corvane::testsupport::kHeldReaderName);
        while (true)
            pause();
    }
    // The page is a memory file, which the real helper reads from its start.
    if (::lseek(STDIN_FILENO, 0, SEEK_SET) != 0)
        return 2;
    char realReader[] = CORVANE_REAL_HTML_READER;
    argv[0] = realReader;
    execv(realReader, argv);
    return 2;
}
