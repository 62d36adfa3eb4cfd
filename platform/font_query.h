// What the text engine asks of the installed fonts.
#pragma once

// True when an outline (scalable) font whose family name equals the given
// one, compared case-insensitively, is installed.
bool VrIsOutlineFontInstalled(const char* family);
