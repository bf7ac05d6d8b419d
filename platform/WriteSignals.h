#pragma once
// A reader that went away (a closed pipe) and a file-size limit show as a failed write (EPIPE,
// EFBIG), which the writer tells apart and reports, instead of killing the program: on Linux
// SIGPIPE and SIGXFSZ are ignored. Windows sends no such signals: there the writes fail anyway.
// Called once, early in main.
void LetWritesFailInstead();
