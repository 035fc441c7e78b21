// A libtunora_iphone.so.1 that holds the menu tables and none of the
// functions: the tool must still load it and fail only the commands whose
// export is missing.
#include "tunora_iphone.h"

extern "C" {
const char* const grzRootMenu[9][4] = {{"only_row", "label", "icon.png", "image.png"}};
const char* const grzRadioItem[4][4] = {};
}
