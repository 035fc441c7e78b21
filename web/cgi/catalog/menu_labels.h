// The texts a person reads for the label keys of the menu tables.
#ifndef TUNORA_WEB_MENU_LABELS_H
#define TUNORA_WEB_MENU_LABELS_H

#include <string>

namespace tunora_web {

// The label for a key; an unknown key is shown as it is.
std::string MenuLabel(const std::string& key);

}  // namespace tunora_web

#endif
