// main for the core tests that run scripts: QJSEngine needs an application object, and a core
// library must not create one behind its caller's back.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
