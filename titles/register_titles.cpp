/*
 * Forwards the start-up call to RegisterTitleFonts, which does the work.
 */
#include "titles/register_titles.h"

#include "titles/font_substitution.h"

void RegisterTitleClasses() { RegisterTitleFonts(); }
