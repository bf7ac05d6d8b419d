#pragma once
// Whether a C runtime descriptor on a pipe (a WakeEvent's, StopSignals::Fd) has bytes to read,
// without reading them: Windows has no poll() for pipes.
bool PipeReadable(int fd);
