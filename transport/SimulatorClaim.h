#pragma once
// How a running simulator (tools/sim) claims the link it publishes its line under: an flock on
// "<link>.lock" beside the link, held for as long as it serves the link. The lock ends with its
// process however that ends; a simulator killed with kill -9 leaves the link and the lock file
// behind, the lock held by nobody, and its /dev/pts number free for the next program that asks
// for a terminal. The port reads the claim so that such a link never leads it into that
// program's terminal.
#include <string>

enum class ClaimState {
    None,        // no lock file beside the link: no simulator's link
    Held,        // a running simulator serves the link
    Abandoned,   // the simulator that made it is gone (or its lock file cannot be looked at)
};

std::string ClaimFileOf(const std::string& linkPath);

// Looks without keeping anything: a lock it gets is let go at once. A simulator starting on
// the link at that very moment may find it taken and refuse to start.
ClaimState ClaimOn(const std::string& linkPath);
