#pragma once

// Makes sure that standard input, output and error are open, so that no
// file the program opens later takes the place of one of them and receives
// what was meant for it. To be called first thing in main, before any file
// is opened or any thread started. A stream found closed still fails as a
// closed one does: reading input, or writing output or error, gives an
// error. False when a stream was closed and could not be held; the program
// should then end without opening any file.
[[nodiscard]] bool EnsureStandardStreams();
