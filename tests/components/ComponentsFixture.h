#pragma once
// A shown form at the screen's top-left corner to place the components on,
// with the pointer parked away from it, so that every test starts with no
// control under the pointer.
#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <memory>
#include <string>
#include <vector>

#include "support/AsciiPicture.h"
#include "support/GuiTest.h"

class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::App();
    QCursor::setPos(799, 599);
    guitest::ProcessEvents();
    Form = std::make_unique<guitest::TestForm>(830, 300);
    // Pointer positions map to the screen; keep the whole form on it.
    (*Form)->Widget()->move(0, 0);
    guitest::ProcessEvents();
  }
  void TearDown() override {
    Form.reset();
    QCursor::setPos(799, 599);
    guitest::ProcessEvents();
  }

  // Moves the pointer to a point of the form outside every control.
  void MovePointerOntoForm(int x, int y) {
    QTest::mouseMove((*Form)->Widget(), QPoint(x, y));
    guitest::ProcessEvents();
  }

  std::unique_ptr<guitest::TestForm> Form;
  std::vector<std::string> Log;
};

// The screen image's pixel word of a TColor.
inline uint32_t Word(TColor c) { return TColorToPixelWord(c); }
