#pragma once

#include "conversion/main_state.h"

// Converts the Zelnar file that main.FileName names: finds the end of the
// configuration header, learns the frame length from the first record,
// loads the whole file into ReBuffer, then appends one hex line to ReInFile
// and decodes one record per complete frame, and saves ReOutFile as the
// ".log" file once the framing has begun (unless SaveLog is cleared). Each
// record also goes to the main state's Sink, when one is set, and the
// figures of the framing to its Account. A file that cannot be opened, or
// that ends before the frame length is known, changes no line and no count
// (only ZelnarHeaderPending and the Account). Raises AppError when a view refuses a line or the
// ".log" cannot be written; an earlier ".log" then stays as it was.
//
// Where the format leaves room: offsets are 64-bit, so a header or first
// record of any length is framed; a frame of more than 32 payload bytes
// gives its first 32 to the payload buffer and the hex line; a frame whose
// count steps over the frame length can never complete, so the framing
// ends there as at the end of the file; the payload buffer starts each
// conversion filled with zeros.
void ConvertZelnarFile(MainState& main);
