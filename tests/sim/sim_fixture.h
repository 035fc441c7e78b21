// A fresh simulator root per test.
#ifndef TUNORA_TESTS_SIM_FIXTURE_H
#define TUNORA_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include "platform/system_sdk.h"
#include "sandbox.h"
#include "tunora_sim/admin.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is a folder of its own, so files made through Path stay apart from it.
    tunora_sim::Initialize(dir_ / "root");
    VLIBCErrSetEx(0, "", 0);
    // Comes last, so the journal is empty when the test body starts.
    tunora_sim::TakeCalls();
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  tunora_test::TempDir dir_;
};

#endif
