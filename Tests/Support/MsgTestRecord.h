#pragma once
// Message records as tests build and compare them (record form of Net/Msg/MsgConn.h).

#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

// The bytes of a message's record (id included), every string, array and repeated item at
// its room; fields[0] is the id, count includes it.
unsigned MsgTestRecordBytes(const MsgField* fields, unsigned count);
// Zeros the room a record's values leave unused (after a string's terminator, beyond an
// array's elements and a repeat's items), so that equal messages give equal bytes.
void MsgTestRecordCanonical(const MsgField* fields, unsigned count, void* record);
