// What a child program writes into a FIFO, read as it comes, for the shell tests whose recorders write there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Korvel::Shell::Testing
{

// Everything written to the FIFO at `path` until its writer closes it; empty when no writer came within
// the limit.
inline std::string ReadFifo(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::string text;
    bool writerSeen = false;
    for (;;)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
        {
            writerSeen = true;
            text.append(buffer, static_cast<size_t>(got));
        }
        else if (got == 0 && writerSeen)
            break;
    }
    close(fd);
    return text;
}

} // namespace Korvel::Shell::Testing
