// What the titles folder installs once at start-up.
#pragma once

// The title font's installed-face query and its substitution table.
void RegisterTitleClasses();
