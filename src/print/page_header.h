// The boxed page header of a file's first page, the file's date stamp, and the printed and
// on-screen forms of dates and times.
#pragma once
#include <cstdint>

// A file's last-write date and time, decoded from the packed form. `valid` is 0 when the stamp
// could not be read.
struct FileStamp {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t valid;
};

// The six header lines for the named file, with today's and nowTime's snapshot and the file's stamp.
void printHeader(const char* fileName);
// The same header with a given stamp and the ten-column label of the file's date ("File Date:").
// The name is printed in capitals unless `keepCase` (a name as it is on disk).
void printHeaderWith(const char* fileName, const FileStamp& stamp, const char* fileDateLabel,
                     bool keepCase = false);
FileStamp readFileStamp(const char* fileName);
// Packed date: day bits 0-4, month bits 5-8, year-1980 bits 9-15; time: minute bits 5-10, hour 11-15.
FileStamp decodeFileStamp(uint16_t packedDate, uint16_t packedTime);

// 13 columns: "June 17 1991 "; "BOGUS DATE   " for a month above 12.
void prnWriteDate(uint16_t year, uint8_t month, uint8_t day);
// 9 columns: "  2:30 PM".
void prnWriteTime(uint8_t hour, uint8_t minute);
// `places` 2, 4 or 5 (any other gives 5); leading zeros as blanks unless keepZeros.
void prnWriteNumber(uint16_t value, int places, bool keepZeros = false);
// The screen form at the current position: "Mar.   3  1991 "; "BOGUS DATE!" for a month above 12.
void writeDateOnScreen(uint16_t year, uint8_t month, uint8_t day);
