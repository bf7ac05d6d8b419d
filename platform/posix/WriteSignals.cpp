/*
 * Ignores both signals, so those writes return EPIPE or EFBIG.
 */
#include "platform/WriteSignals.h"

#include <csignal>

void LetWritesFailInstead()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
