// Room in the software renderer's glyph cache for every glyph the editor draws, made once per
// cache, before the editor's first paint. Message thread only.
#pragma once

#include "FrameworkVersion.h"

namespace tavro
{

void makeRoomForEditorGlyphs();

} // namespace tavro
