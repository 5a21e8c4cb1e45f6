// The form: fixed client size, caption, centred placement, its canvas and
// OnPaint, activation, and keys with and without KeyPreview.
#include <gtest/gtest.h>

#include <QtGui/QScreen>

#include "support/GuiTest.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// Drives real forms through window events, key clicks and direct calls, then compares widget
// state, pixels and handler calls with fixed expectations. The handlers are lambdas that write
// into locals of the running test, so a test acts first, lets events run where delivery is not
// immediate, and reads the locals afterwards. The key tests share this log, which turns a key
// press seen by the form into text such as "80+ctrl" and can swallow the key.
struct KeyLog {
  std::vector<std::string> Keys;
  // The handler keeps the log's address, so the log must stay in place for as long as the form may
  // still receive keys.
  void Attach(TForm* form, bool consume = false) {
    form->OnKeyDown = [this, form, consume](TObject* sender, uint16_t& key, TShiftState shift) {
      EXPECT_EQ(sender, form);
      std::string s = std::to_string(key);
      // Modifiers are appended in a fixed order, so P with both Ctrl and Shift held is logged as
      // "80+ctrl+shift" whichever went down first.
      if (shift & ssCtrl) s += "+ctrl";
      if (shift & ssShift) s += "+shift";
      if (shift & ssAlt) s += "+alt";
      Keys.push_back(s);
      // The key is passed by reference: zeroing it after logging records the press and still
      // withholds it from the focused control.
      if (consume) key = 0;
    };
  }
};

TEST(Form, HasAFixedClientSizeAndACaption) {
  guitest::TestForm form(922, 597);
  form->SetCaption("Corvex-Exerciser V2.0");
  QWidget* w = form->Widget();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Corvex-Exerciser V2.0"));
  EXPECT_EQ(w->size(), QSize(922, 597));
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(w->minimumSize(), QSize(922, 597));
  EXPECT_EQ(w->maximumSize(), QSize(922, 597));
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->BackgroundImage().Width(), 922);
}

TEST(Form, IsCentredOnTheScreen) {
  guitest::TestForm form(400, 300);
  // Up to the width of a window frame, whose size the window system may
  // tell only later.
  QWidget* w = form->Widget();
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_LE(std::abs(w->geometry().center().x() - screen.center().x()), 3);
  EXPECT_LE(std::abs(w->geometry().center().y() - screen.center().y()), 3);
}

TEST(Form, OnPaintDrawsTheBackgroundImageAfterItIsErasedToTheFormColour) {
  guitest::TestForm form(60, 40);
  int paints = 0;
  form->OnPaint = [&](TObject*) {
    ++paints;
    form->Canvas().Pen.Color = clBlack;
    form->Canvas().MoveTo(0, 0);
    form->Canvas().LineTo(10, 0);
  };
  form->Canvas().Brush.Color = clRed;
  form->Canvas().FillRect(Rect(20, 20, 30, 30));  // outside a paint: shows at once
  guitest::ProcessEvents();
  EXPECT_EQ(paints, 0);
  // QImage::pixel returns alpha in the top byte; the mask leaves only the colour.
  EXPECT_EQ(guitest::Grab(form.get()).pixel(25, 25) & 0xFFFFFF, 0xFF0000u);
  form->Invalidate();
  guitest::ProcessEvents();
  EXPECT_EQ(paints, 1);
  const TBitmap& image = form->BackgroundImage();
  EXPECT_EQ(image.ScanLine(0)[5], 0x000000u);
  // This pixel lies inside the red square filled earlier, so finding the face colour proves the
  // erase ran before OnPaint.
  EXPECT_EQ(image.ScanLine(25)[25], TColorToPixelWord(clBtnFace));  // erased
  const QImage shown = guitest::Grab(form.get());
  EXPECT_EQ(shown.pixel(5, 0) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shown.pixel(25, 25) & 0xFFFFFF, 0xF0F0F0u);
}

TEST(Form, OnActivateRunsWhenTheFormBecomesActive) {
  guitest::App();
  auto* form = new TForm(Application);
  int activations = 0;
  form->OnActivate = [&](TObject* sender) {
    EXPECT_EQ(sender, form);
    ++activations;
  };
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  guitest::ProcessEvents();
  // The window system may activate a window more than once, hence a lower bound and not an exact
  // count.
  EXPECT_GE(activations, 1);
  form->Free();
}

TEST(Form, FreeRunsOnDestroyWhileTheControlsStillExist) {
  guitest::App();
  auto* form = new TForm(Application);
  auto* box = new TPaintBox(form);
  box->SetParent(form);
  // -1 cannot come from a real box, so it would show that the handler never ran.
  int widthSeen = -1, destroys = 0;
  form->OnDestroy = [&](TObject*) {
    ++destroys;
    widthSeen = box->Width();
  };
  // Counted with the form already created, so Free must lower it by exactly one.
  const int before = Application->ComponentCount();
  form->Free();
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(widthSeen, 105);
  EXPECT_EQ(Application->ComponentCount(), before - 1);
}

TEST(Form, OnCloseQueryDecidesWhetherCloseClosesAndAnErrorKeepsTheFormOpen) {
  guitest::TestForm form(200, 100);
  std::vector<std::string> reports;
  Application->OnException = [&](TObject*, const std::exception& e) {
    reports.push_back(e.what());
  };
  struct Case {
    const char* what;
    std::function<void(bool&)> query;
    bool closes;
  };
  const Case cases[] = {
      {"no answer", [](bool&) {}, true},
      {"CanClose false", [](bool& can) { can = false; }, false},
      {"an error", [](bool&) { throw Exception("cannot ask"); }, false},
      {"an error with CanClose still true",
       [](bool& can) {
         // The answer is already true when the error is thrown, so this case shows that the error
         // outweighs it.
         can = true;
         throw Exception("late");
       },
       false},
  };
  for (const Case& c : cases) {
    // A case that closes the form leaves it hidden, so each round must start by showing it again.
    form->Show();
    int asked = 0;
    form->OnCloseQuery = [&](TObject* sender, bool& can) {
      EXPECT_EQ(sender, form.get());
      EXPECT_TRUE(can);  // CanClose starts true
      ++asked;
      c.query(can);
    };
    form->Close();
    EXPECT_EQ(asked, 1) << c.what;
    EXPECT_EQ(!form->Widget()->isVisible(), c.closes) << c.what;
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"cannot ask", "late"}));
  // Application outlives this test, while the handler refers to the local reports, so it must be
  // detached here.
  Application->OnException = nullptr;
  form->OnCloseQuery = nullptr;
}

TEST(FormKeys, WithKeyPreviewTheFormSeesKeysForTheFocusedControlFirst) {
  guitest::TestForm form(200, 100);
  form->KeyPreview = true;
  KeyLog log;
  log.Attach(form.get());
  auto* check = form.Add<TCheckBox>(10, 10, 80, 17);
  check->Widget()->setFocus();
  guitest::KeyClick(check, Qt::Key_P, Qt::ControlModifier);
  guitest::KeyClick(check, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  guitest::KeyClick(check, Qt::Key_P);
  // QTest presses the modifier keys themselves first (16 Shift, 17 Ctrl).
  EXPECT_EQ(log.Keys, (std::vector<std::string>{"17+ctrl", "80+ctrl", "16+shift", "17+ctrl+shift",
                                                "80+ctrl+shift", "80"}));
}

TEST(FormKeys, AKeySetToZeroByThePreviewNeverReachesTheControl) {
  guitest::TestForm form(200, 100);
  form->KeyPreview = true;
  KeyLog log;
  log.Attach(form.get(), /*consume=*/true);
  auto* check = form.Add<TCheckBox>(10, 10, 80, 17);
  check->Widget()->setFocus();
  guitest::KeyClick(check, Qt::Key_Space);
  EXPECT_EQ(log.Keys, std::vector<std::string>{"32"});
  EXPECT_FALSE(check->Checked());
  form->KeyPreview = false;
  // The consuming handler is still attached; had the form seen this Space, it would be zeroed and
  // the box would stay unchecked.
  guitest::KeyClick(check, Qt::Key_Space);  // now the box takes it, and the form does not see it
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(log.Keys, std::vector<std::string>{"32"});
}

TEST(FormKeys, WithoutKeyPreviewTheFormSeesOnlyKeysSentToItself) {
  guitest::TestForm form(200, 100);
  KeyLog log;
  log.Attach(form.get());
  auto* check = form.Add<TCheckBox>(10, 10, 80, 17);
  check->Widget()->setFocus();
  // Qt offers an unhandled key to the parent widget, so the empty log shows that the form does not
  // report keys arriving that way.
  guitest::KeyClick(check, Qt::Key_P);  // the check box leaves it unhandled
  EXPECT_TRUE(log.Keys.empty());
  guitest::KeyClick(form.get(), Qt::Key_P);
  EXPECT_EQ(log.Keys, std::vector<std::string>{"80"});
}

}  // namespace
