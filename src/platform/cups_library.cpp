/*
 * Opens libcups at run time and gathers the addresses of its functions in one table, cupsLib.
 * cupsLibraryLoad has to return true before a caller uses an entry of the table; until then the
 * entries are null. The outcome and the reason for a failure are kept, so later calls only repeat
 * the first answer.
 */
#include "platform/cups_library.h"

#include <dlfcn.h>

#include <cstdio>

CupsLibrary cupsLib{};

namespace {

bool tried = false;
bool loaded = false;
char why[256] = "";

// F is deduced from the field, so the cast takes the type the CUPS header declares. Nothing checks
// that `name` belongs to that field: a wrong pairing still compiles.
template <typename F>
bool take(void* library, const char* name, F* into) {
  void* p = dlsym(library, name);
  if (!p) {
    std::snprintf(why, sizeof why, "the CUPS library has no %s", name);
    return false;
  }
  *into = reinterpret_cast<F>(p);
  return true;
}

}  // namespace

bool cupsLibraryLoad() {
  if (tried) return loaded;
  // Set before the attempt, so that a failure is final for the run too.
  tried = true;
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. The handle is not
  // closed, since the table points into the library.
  void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    std::snprintf(why, sizeof why, "the CUPS library cannot be loaded (%s)", error ? error : "libcups.so.2");
    return false;
  }
  CupsLibrary c{};
  // Stops at the first name not found, which `why` then holds: without ippPort, two fields of `c`
  // are filled and cupsLib stays all null.
  loaded = take(library, "cupsServer", &c.server) && take(library, "cupsSetServer", &c.setServer) && take(library, "ippPort", &c.port) &&
           take(library, "httpAddrGetList", &c.addrGetList) && take(library, "httpAddrFamily", &c.addrFamily) &&
           take(library, "httpAddrLength", &c.addrLength) && take(library, "httpAddrFreeList", &c.addrFreeList) &&
           take(library, "cupsLastError", &c.lastError) &&
           take(library, "cupsLastErrorString", &c.lastErrorString) &&
           take(library, "cupsGetNamedDest", &c.getNamedDest) && take(library, "cupsGetOption", &c.getOption) &&
           take(library, "cupsFreeDests", &c.freeDests) && take(library, "cupsCreateJob", &c.createJob) &&
           take(library, "cupsStartDocument", &c.startDocument) && take(library, "cupsCancelJob2", &c.cancelJob2) &&
           take(library, "cupsWriteRequestData", &c.writeRequestData) &&
           take(library, "cupsFinishDocument", &c.finishDocument) && take(library, "httpConnect2", &c.connect2) &&
           take(library, "httpSetTimeout", &c.setTimeout) && take(library, "httpClose", &c.close) &&
           take(library, "cupsEncryption", &c.encryption) && take(library, "httpGetFd", &c.getFd) &&
           take(library, "cupsAddOption", &c.addOption) && take(library, "cupsFreeOptions", &c.freeOptions) &&
           take(library, "cupsCopyDestInfo", &c.copyDestInfo) && take(library, "cupsFreeDestInfo", &c.freeDestInfo) &&
           take(library, "cupsGetDestMediaByName", &c.getDestMediaByName) &&
           take(library, "cupsFindDestDefault", &c.findDestDefault) && take(library, "ippGetString", &c.ippString) &&
           take(library, "ippGetInteger", &c.ippInteger) && take(library, "ippGetCollection", &c.ippCollection) &&
           take(library, "ippFindAttribute", &c.ippFind) && take(library, "pwgMediaForPWG", &c.mediaForPwg) &&
           take(library, "pwgMediaForLegacy", &c.mediaForLegacy) && take(library, "pwgMediaForPPD", &c.mediaForPpd);
  if (loaded) cupsLib = c;
  return loaded;
}

// Empty before the first load and after a successful one.
const char* cupsLibraryError() { return why; }
