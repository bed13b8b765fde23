// The entry of every test that needs a QApplication. Widgets run offscreen unless QT_QPA_PLATFORM
// says otherwise; test discovery runs the binary without ctest's environment, so this is decided here.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
