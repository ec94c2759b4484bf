// The texts more than one part of the program shows, each spelled once.
#pragma once

inline constexpr char kMsgWriteError[] = "WRITE ERROR!  Disk in drive? ";
inline constexpr char kMsgWriteProtect[] = "WRITE PROTECT ON / Too many Files";
inline constexpr char kMsgFileNotFound[] = "File not found!  Press a key";
inline constexpr char kMsgDiskFull[] = " DISK FULL! Save not complete.";
