// A seeded demo appliance in a fresh simulator root, for tool tests that
// need songs, playlists and stations.
#ifndef TUNORA_TESTS_TOOLS_DEMO_APPLIANCE_FIXTURE_H
#define TUNORA_TESTS_TOOLS_DEMO_APPLIANCE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "tunora_sim/admin.h"

namespace tunora_test {

class DemoApplianceTest : public testing::Test {
 protected:
  void SetUp() override {
    tunora_sim::Initialize(root_.path());  // the children inherit TUNORA_SIM_ROOT
    tunora_sim::SeedDemo();
    shared_ = tunora_sim::ListSongs("");
    personal_ = tunora_sim::ListSongs("alice");
    ASSERT_GE(shared_.size(), 3u);
    ASSERT_GE(personal_.size(), 2u);
  }
  void TearDown() override { tunora_sim::ClearFaults(); }

  static std::string Id(const tunora_sim::SongSpec& song) { return std::to_string(*song.id); }

  TempDir root_;
  std::vector<tunora_sim::SongSpec> shared_, personal_;
};

}  // namespace tunora_test

#endif
