#include "Net/Cli/GcWebXml.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

static bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

static char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? (char)(ch - 'A' + 'a') : ch;
}

bool GcXmlSpan::Equals(const char* text) const {
    size_t length = strlen(text);
    return Bytes() == length && !memcmp(begin, text, length);
}

bool GcXmlSpan::EqualsI(const char* text) const {
    size_t length = strlen(text);
    if (Bytes() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (LowerAscii(begin[i]) != LowerAscii(text[i]))
            return false;
    return true;
}

static bool SameName(const GcXmlSpan& a, const GcXmlSpan& b) {
    return a.Bytes() == b.Bytes() && !memcmp(a.begin, b.begin, a.Bytes());
}

namespace {

struct Tag {
    const char* open;   // its '<'
    const char* after;  // past its '>'
    GcXmlSpan name;
    GcXmlSpan attributes;
    bool closing;
    bool empty;  // "<name ... />"
};

}  // namespace

// The next tag at or after p: the name runs to whitespace, '>' or "/>", the tag to the next '>'.
static bool NextTag(const char* p, const char* end, Tag* tag) {
    while (p < end && *p != '<')
        ++p;
    if (p == end)
        return false;
    tag->open = p++;
    tag->closing = p < end && *p == '/';
    if (tag->closing)
        ++p;
    const char* name = p;
    while (p < end && !IsSpace(*p) && *p != '>' && !(*p == '/' && p + 1 < end && p[1] == '>'))
        ++p;
    tag->name = {name, p};
    const char* close = p;
    while (close < end && *close != '>')
        ++close;
    if (close == end)
        return false;
    tag->empty = close > p && close[-1] == '/';
    tag->attributes = {p, tag->empty ? close - 1 : close};
    tag->after = close + 1;
    return true;
}

bool GcXmlReadElement(const char** cursor, const char* end, GcXmlElement* element) {
    const char* p = *cursor;
    while (p < end && IsSpace(*p))
        ++p;
    Tag start;
    if (p == end || *p != '<' || !NextTag(p, end, &start) || start.closing || !start.name.Bytes())
        return false;
    element->name = start.name;
    element->attributes = start.attributes;
    if (start.empty) {
        element->content = {start.after, start.after};
        *cursor = start.after;
        return true;
    }
    // Start tags of the same name nest; the closing tag at depth one ends the element.
    unsigned depth = 1;
    const char* q = start.after;
    Tag tag;
    while (NextTag(q, end, &tag)) {
        q = tag.after;
        if (!SameName(tag.name, start.name) || tag.empty)
            continue;
        if (!tag.closing) {
            ++depth;
        } else if (--depth == 0) {
            element->content = {start.after, tag.open};
            *cursor = tag.after;
            return true;
        }
    }
    return false;
}

bool GcXmlFirstElement(const char* data, size_t bytes, GcXmlElement* element) {
    const char* cursor = data;
    return GcXmlReadElement(&cursor, data + bytes, element);
}

bool GcXmlReadReply(const char* data, size_t bytes, const char* const* names, unsigned count, GcXmlSpan* values,
                    bool* found) {
    for (unsigned i = 0; i < count; ++i) {
        values[i] = {};
        found[i] = false;
    }
    GcXmlElement reply;
    if (!GcXmlFirstElement(data, bytes, &reply) || reply.name.Bytes() < 5 ||
        !GcXmlSpan{reply.name.begin, reply.name.begin + 5}.EqualsI("Reply"))
        return false;
    const char* cursor = reply.content.begin;
    GcXmlElement child;
    while (GcXmlReadElement(&cursor, reply.content.end, &child)) {
        for (unsigned i = 0; i < count; ++i) {
            if (child.name.Equals(names[i])) {
                values[i] = child.content;
                found[i] = true;
            }
        }
    }
    return true;
}

bool GcXmlGetAttribute(const GcXmlSpan& attributes, const char* name, GcXmlSpan* value) {
    const char* p = attributes.begin;
    const char* end = attributes.end;
    while (p < end) {
        while (p < end && IsSpace(*p))
            ++p;
        const char* nameBegin = p;
        while (p < end && !IsSpace(*p) && *p != '=')
            ++p;
        GcXmlSpan attrName = {nameBegin, p};
        if (p == end || *p != '=')
            continue;
        ++p;
        GcXmlSpan attrValue;
        if (p < end && *p == '"') {
            const char* valueBegin = ++p;
            while (p < end && *p != '"')
                ++p;
            if (p == end)
                return false;
            attrValue = {valueBegin, p++};
        } else {
            const char* valueBegin = p;
            while (p < end && !IsSpace(*p))
                ++p;
            attrValue = {valueBegin, p};
        }
        if (attrName.Equals(name)) {
            *value = attrValue;
            return true;
        }
    }
    return false;
}

bool GcXmlParseNumber(const GcXmlSpan& value, int64_t min, int64_t max, int64_t* out) {
    char text[32];
    size_t bytes = value.Bytes();
    if (!bytes || bytes >= sizeof(text) || IsSpace(*value.begin))
        return false;
    memcpy(text, value.begin, bytes);
    text[bytes] = 0;
    char* stop = nullptr;
    errno = 0;
    long long number = strtoll(text, &stop, 0);
    if (errno || stop != text + bytes || number < min || number > max)
        return false;
    *out = number;
    return true;
}
