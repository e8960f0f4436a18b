#include "child_start.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Korvel::Shell
{

void ResetChildBeforeExec()
{
    // Neither the signals blocked nor those ignored here are the started program's business.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &standard, nullptr);
    // Files opened without close-on-exec (by libraries) stay with us, not with the started program.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    {
        for (int fd = 3; fd < 4096; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace Korvel::Shell
