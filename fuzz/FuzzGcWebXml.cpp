// The web gate's XML reading over arbitrary reply bytes: the reply values, the rows of a
// game-accounts reply and an error element's attributes, each within the bytes given.

#include "Net/Cli/GcWebXml.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy: a read past the end is caught.
    char* bytes = new char[size ? size : 1];
    memcpy(bytes, data, size);
    const char* names[] = {"Session", "KeyData", "UserId", "AuthType", "Token", "Row"};
    GcXmlSpan values[6];
    bool found[6];
    if (GcXmlReadReply(bytes, size, names, 6, values, found) && found[5]) {
        const char* cursor = values[5].begin;
        GcXmlElement field;
        while (GcXmlReadElement(&cursor, values[5].end, &field))
            (void)field.name.Equals("Alias");
    }
    GcXmlElement element;
    if (GcXmlFirstElement(bytes, size, &element) && element.name.EqualsI("Error")) {
        const char* attributes[] = {"code", "server", "module", "line"};
        for (const char* name : attributes) {
            GcXmlSpan value;
            int64_t number;
            if (GcXmlGetAttribute(element.attributes, name, &value))
                (void)GcXmlParseNumber(value, INT16_MIN, UINT16_MAX, &number);
        }
    }
    delete[] bytes;
    return 0;
}
