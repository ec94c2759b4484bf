// libcups, loaded when a CUPS route is first used: a program that prints to a file, a device or a
// command never loads it or the libraries it needs (platform-internal).
#pragma once
#include <cups/cups.h>

struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::cupsSetServer) setServer;
  decltype(&::ippPort) port;
  decltype(&::httpAddrGetList) addrGetList;
  decltype(&::httpAddrFamily) addrFamily;
  decltype(&::httpAddrLength) addrLength;
  decltype(&::httpAddrFreeList) addrFreeList;
  decltype(&::cupsLastError) lastError;
  decltype(&::cupsLastErrorString) lastErrorString;
  decltype(&::cupsGetNamedDest) getNamedDest;
  decltype(&::cupsGetOption) getOption;
  decltype(&::cupsFreeDests) freeDests;
  decltype(&::cupsCreateJob) createJob;
  decltype(&::cupsStartDocument) startDocument;
  decltype(&::cupsCancelJob2) cancelJob2;
  decltype(&::cupsWriteRequestData) writeRequestData;
  decltype(&::cupsFinishDocument) finishDocument;
  decltype(&::httpConnect2) connect2;
  decltype(&::httpSetTimeout) setTimeout;
  decltype(&::httpClose) close;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpGetFd) getFd;
  decltype(&::cupsAddOption) addOption;
  decltype(&::cupsFreeOptions) freeOptions;
  decltype(&::cupsCopyDestInfo) copyDestInfo;
  decltype(&::cupsFreeDestInfo) freeDestInfo;
  decltype(&::cupsGetDestMediaByName) getDestMediaByName;
  decltype(&::cupsFindDestDefault) findDestDefault;
  decltype(&::ippGetString) ippString;
  decltype(&::ippGetInteger) ippInteger;
  decltype(&::ippGetCollection) ippCollection;
  decltype(&::ippFindAttribute) ippFind;
  decltype(&::pwgMediaForPWG) mediaForPwg;
  decltype(&::pwgMediaForLegacy) mediaForLegacy;
  decltype(&::pwgMediaForPPD) mediaForPpd;
};
extern CupsLibrary cupsLib;

// Loads the library on the first call. False when it cannot be loaded; cupsLibraryError() says
// why.
bool cupsLibraryLoad();
const char* cupsLibraryError();
