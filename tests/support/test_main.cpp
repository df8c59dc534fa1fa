// The main of every test binary. CTest runs them under env(1) with the test
// environment; run by hand, a binary sets the same ground itself, so that it
// passes alike and writes nothing outside its build tree: the headless
// backend (windows without a display, no socket published for other
// processes), UTC, and the device root and temporary folders of the build.
#include <cstdlib>
#include <ctime>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("SORVI_BACKEND", "headless", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("SORVI_ROOT", SORVI_TEST_ROOT, 1);
  setenv("TMPDIR", SORVI_TEST_TMP, 1);
  setenv("TEST_TMPDIR", SORVI_TEST_TMP, 1);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
