#pragma once
// The web gate's XML reading: no general parser, only what its replies need, over the raw
// reply bytes. Every scan is bounded by the end of the bytes it was given; nothing needs a
// terminator, and bytes past the end are never read.

#include <stddef.h>
#include <stdint.h>

// A run of reply bytes; empty when begin == end.
struct GcXmlSpan {
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t Bytes() const { return (size_t)(end - begin); }
    bool Equals(const char* text) const;   // exact
    bool EqualsI(const char* text) const;  // ASCII case-insensitive, same length
};

// One element: its name, the attribute text of its start tag, and its content (empty for
// a "<name/>" tag).
struct GcXmlElement {
    GcXmlSpan name;
    GcXmlSpan attributes;
    GcXmlSpan content;
};

// The element at *cursor (after whitespace); *cursor moves past it. False when the text
// there is not a whole element before end.
bool GcXmlReadElement(const char** cursor, const char* end, GcXmlElement* element);
// The document's first element.
bool GcXmlFirstElement(const char* data, size_t bytes, GcXmlElement* element);
// The children of a "Reply" first element whose names equal names[i] (a later duplicate
// replaces an earlier one); values[i] stays empty and found[i] false for a name not there.
// False when the first element is not "Reply".
bool GcXmlReadReply(const char* data, size_t bytes, const char* const* names, unsigned count, GcXmlSpan* values,
                    bool* found);
// The value of the attribute (exact name) in a start tag's attribute text.
bool GcXmlGetAttribute(const GcXmlSpan& attributes, const char* name, GcXmlSpan* value);
// A whole attribute value in C number syntax (decimal, 0x hexadecimal, 0 octal), within
// the range given.
bool GcXmlParseNumber(const GcXmlSpan& value, int64_t min, int64_t max, int64_t* out);
