// The boxed page header of a file's first page and the printed forms of dates and times.
#pragma once
#include <cstdint>

#include "platform/dos_files.h"  // FileStamp

// The six header lines for the named file, with today's and nowTime's snapshot and the file's stamp.
void printHeader(const char* fileName);
// The same header with a given stamp and the ten-column label of the file's date ("File Date:").
// The name is printed in capitals unless `keepCase` (a name as it is on disk). `utf8Name`: the
// name is UTF-8 for a plain-text queue and goes out as its own characters, the field counted in
// columns.
void printHeaderWith(const char* fileName, const FileStamp& stamp, const char* fileDateLabel,
                     bool keepCase = false, bool utf8Name = false);

// 13 columns: "June 17 1991 "; "BOGUS DATE   " for a month above 12.
void prnWriteDate(uint16_t year, uint8_t month, uint8_t day);
// 9 columns: "  2:30 PM".
void prnWriteTime(uint8_t hour, uint8_t minute);
// `places` 2, 4 or 5 (any other gives 5); leading zeros as blanks unless keepZeros.
void prnWriteNumber(uint16_t value, int places, bool keepZeros = false);
