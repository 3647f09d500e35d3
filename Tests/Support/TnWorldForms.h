#pragma once
// The install's interface files for a run against the stand-ins, our own and generated: the
// form file (where each screen's controls go), the input settings and the gamepad pointer's
// art, written below the folder the program runs from.

#include <filesystem>
#include <string>

// The form file's text (without its byte-order mark): the screens of the road from the
// log-in to the world, laid out on the preferences' default 1024 by 768 window.
std::u16string TnWorldFormsText();
// The input settings' text.
std::u16string TnWorldInputText();
// Writes Forms/UiForms.ini and Forms/UiInput.ini (UTF-16 with a byte-order mark) and
// Art/UiGamepadCursor.tga below folder; false when a file could not be written.
bool TnWorldWriteForms(const std::filesystem::path& folder);
