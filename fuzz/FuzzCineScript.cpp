// Cinematic script bytes of any shape, parsed and played: every statement the parser keeps
// belongs to a track it made room for, every track's range lies within the statements, and
// starting every track, binding characters, advancing and skipping never stop the program.

#include "Client/Cinematic/Cli/CiCliScript.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    CinematicScript script(data, (unsigned)size);
    const TArray<CineStatement>& statements = script.Statements();
    const TArray<CineTrack>& tracks = script.Tracks();
    for (unsigned i = 0; i < statements.Count(); ++i)
        Check(statements[i].track < tracks.Count());
    for (unsigned t = 0; t < tracks.Count(); ++t)
        Check(tracks[t].first + tracks[t].count <= statements.Count());
    script.Start();
    for (uint32_t token = 0; token < 4; ++token)
        script.BindCharacter(token, token + 1, u"name");
    for (unsigned t = 0; t < tracks.Count() && t < 8; ++t)
        script.StartTrack(t);
    float position[3], lookAt[3], fov;
    for (unsigned frame = 0; frame < 40; ++frame) {
        uint32_t flags = 0;
        script.Advance(0.25f);
        script.Camera(position, lookAt, &fov, &flags);
        Check(fov > 0 && fov <= 3.1416f);
    }
    script.Skip();
    Check(!script.HasPendingEvents());
    script.EndEffects();
    return 0;
}
