#pragma once
// Asynchronous host-name lookups, answered one after another on the "ExeLookup" thread.

#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include <stdint.h>

constexpr unsigned ADDR_LOOKUP_NAME_CHARS = 128;  // terminator included

// Called on "ExeLookup" with the name as given and count IPv4 addresses (0 on any failure,
// cancellation or shutdown) that carry the port; addrs is valid only during the call.
typedef void (*AddrLookupProc)(uintptr_t param, const char16_t* name, unsigned count, const NetAddr* addrs);

// Returns at once; *cancelId (odd) is written before the lookup can complete. A ":port"
// suffix of name, when not 0, replaces defaultPort.
void AddrLookupName(uint32_t* cancelId, AddrLookupProc lookupProc, const char16_t* name, unsigned defaultPort,
                    uintptr_t param);
// The lookups of lookupProc with cancelId (0: all of lookupProc's) complete with count 0;
// one the system's resolver is working on does so when the resolver returns.
void AddrLookupCancel(AddrLookupProc lookupProc, uint32_t cancelId);

// Part of the I/O shutdown: every remaining lookup completes with count 0 and the thread ends.
void AddrLookupShutdown(unsigned waitMs);
