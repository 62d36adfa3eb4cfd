#include "titles/register_titles.h"

#include <new>

#include "titles/font_substitution.h"
#include "titles/title_image_tile.h"
#include "titles/title_rectangle.h"
#include "titles/title_text_multi.h"
#include "titles/title_timing_effect.h"

namespace {
template <class Kind>
ClTitleObject* MakeKind(ClTitleCaption* caption) {
  return new (std::nothrow) Kind(caption);
}

ClSceneEffect* MakeTitleTiming(ClResourceManager* resources) { return new ClEffectTitleTiming(resources); }
}  // namespace

void RegisterTitleClasses() {
  RegisterTitleFonts();
  RegisterTitleObjectKind(TITLE_OBJECT_RECTANGLE, MakeKind<ClTitleRectangle>);
  RegisterTitleObjectKind(TITLE_OBJECT_TEXT_MULTI, MakeKind<ClTitleTextMulti>);
  RegisterTitleObjectKind(TITLE_OBJECT_TEXT_MULTI_VERTICAL, MakeKind<ClTitleTextMultiVertical>);
  RegisterTitleObjectKind(TITLE_OBJECT_IMAGE_TILE, MakeKind<ClTitleImageTile>);
  RegisterSceneEffect(ClEffectTitleTiming::kTypeId, MakeTitleTiming);
}
