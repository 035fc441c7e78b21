// The demo appliance: seeded by the stand-in platform's admin interface in
// a fresh simulator root, and what the demo session needs from it.
#ifndef TUNORA_TOOLS_DEMO_APPLIANCE_H
#define TUNORA_TOOLS_DEMO_APPLIANCE_H

#include <string>
#include <vector>

#include "tools/report.h"

namespace tunora_tool {

struct DemoAppliance {
  std::string root;            // the simulator root
  std::string user, password;  // a user with a personal library
  std::string administrator;
  std::vector<std::string> queue;  // shared and personal songs, a station, a playlist entry
  std::string mpegFile;            // one of the demo's MPEG files
  int seekFrames = 0;
};

// Seeds a new appliance below /tmp (call it inside the private namespace)
// and points the platform at it. The report says what it holds.
Report SeedDemoAppliance(DemoAppliance& appliance);

}  // namespace tunora_tool

#endif
