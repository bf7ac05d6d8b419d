#pragma once
// Descriptors 0, 1 and 2 open before the program opens anything of its own. A program started
// with stdout or stderr closed (`>&-`, some service managers and cron set-ups) would otherwise
// get its serial port or a log file as descriptor 1 or 2, and its CSV rows, messages or trace
// would go to the module on the line or into that file.
//
// Called first thing in main, before any thread starts or anything is opened: each of the
// three that is closed is opened on /dev/null. False when /dev/null could not be opened; the
// program must then end without opening anything (with exit status 1).
bool OpenStandardDescriptors();
