// The application object: exceptions that escape event handlers are
// reported and the program goes on; forms are created and freed in order.
#include <gtest/gtest.h>

#include "support/GuiTest.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// Reports go to a local list in these tests; the fixture puts back the
// test application's recorder afterwards.
class ApplicationTest : public ::testing::Test {
 protected:
  // The recorder lambda captures this fixture object, which lives for one test only, so the
  // previous handler is saved first and has to be put back before the fixture goes away.
  void SetUp() override {
    guitest::App();
    FSaved = Application->OnException;
    Application->OnException = [this](TObject* sender, const std::exception& e) {
      Senders.push_back(sender);
      // Copied into a std::string here, because what() points into an exception that is gone once
      // it has been handled.
      Messages.push_back(e.what());
    };
  }
  // Googletest runs this after a failed assertion too, so tests may set OnException to nullptr
  // without restoring it themselves.
  void TearDown() override { Application->OnException = FSaved; }
  std::vector<TObject*> Senders;
  std::vector<std::string> Messages;

 private:
  std::function<void(TObject*, const std::exception&)> FSaved;
};

TEST_F(ApplicationTest, AnExceptionFromAMouseHandlerReachesOnExceptionAndTheNextEventIsHandled) {
  guitest::TestForm form(120, 80);
  auto* box = form.Add<TPaintBox>(10, 10, 50, 50);
  std::vector<int> handled;
  // The x coordinate picks the outcome: the press at 1 throws before push_back, the press at 2 is
  // recorded, so handled ends as {2}.
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int) {
    if (x == 1) throw ERangeError("Range check error");
    handled.push_back(x);
  };
  guitest::MousePress(box, 1, 1);
  guitest::MouseRelease(box, 1, 1);
  guitest::MousePress(box, 2, 1);
  guitest::MouseRelease(box, 2, 1);
  EXPECT_EQ(Messages, std::vector<std::string>{"Range check error"});
  EXPECT_EQ(Senders, std::vector<TObject*>{box});
  EXPECT_EQ(handled, std::vector<int>{2});
}

TEST_F(ApplicationTest, ExceptionsFromPaintClicksAndKeysAreReportedToo) {
  guitest::TestForm form(200, 120);
  auto* box = form.Add<TPaintBox>(0, 0, 10, 10);
  // This handler throws on every paint and stays installed. The check box added later does not
  // overlap the box, since one more repaint of it would add a message to the exact list compared
  // below.
  box->OnPaint = [](TObject*) { throw EFileError("Cannot open file \"x.bmp\""); };
  box->Invalidate();
  guitest::ProcessEvents();
  auto* check = form.Add<TCheckBox>(20, 20, 80, 17);
  check->SetCaption("brush");
  // OnException takes a std::exception, so a thrown int has to arrive wrapped in one, with the
  // text "Unknown exception".
  check->OnClick = [](TObject*) { throw 42; };  // not even a std::exception
  guitest::ClickWidget(check->Widget(), QPoint(6, 8));
  form->OnKeyDown = [](TObject*, uint16_t&, TShiftState) { throw EZeroDivide(); };
  guitest::KeyClick(form.get(), Qt::Key_A);
  EXPECT_EQ(Messages, (std::vector<std::string>{"Cannot open file \"x.bmp\"", "Unknown exception",
                                                "Floating point division by zero"}));
  EXPECT_TRUE(check->Checked());  // the click itself took effect
}

TEST_F(ApplicationTest, WithoutOnExceptionAMessageBoxShowsTheMessageAndTheProgramGoesOn) {
  Application->OnException = nullptr;
  guitest::TestForm form(120, 80);
  auto* box = form.Add<TPaintBox>(10, 10, 50, 50);
  int presses = 0;
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    // The count goes up before the throw, so the failing press counts as well; the second press
    // raises nothing and needs no box answered.
    if (++presses == 1) throw Exception("Cannot create file /nowhere/a.bmp");
  };
  std::string shown;
  // The answer has to be arranged before the press, which does not return while the box is open.
  guitest::AcceptNextMessageBox(&shown);
  guitest::MousePress(box, 5, 5);  // the box runs its own loop until answered
  guitest::MouseRelease(box, 5, 5);
  EXPECT_EQ(shown, "Cannot create file /nowhere/a.bmp.");  // the report ends it with a full stop
  guitest::MouseClick(box, 6, 6);
  EXPECT_EQ(presses, 2);
}

TEST_F(ApplicationTest, EveryMessageBoxBeginsWithACapitalAndEndsWithAFullStop) {
  Application->OnException = nullptr;
  guitest::TestForm form(120, 80);
  auto* box = form.Add<TPaintBox>(10, 10, 50, 50);
  struct Case {
    std::function<void()> raise;
    std::string shown;
  };
  // The cases cover a lower-case start, a closing bracket that still gets its full stop, a message
  // whose own full stop is not doubled, an empty message, and exceptions reported with a fixed
  // text.
  const Case cases[] = {
      {[] { throw ERangeError(); }, "Range check error."},
      {[] { throw EIntOverflow(); }, "Arithmetic overflow."},
      {[] { throw Exception("line 3: unknown call \"elipse\""); },
       "Line 3: unknown call \"elipse\"."},
      {[] { throw ERangeError("Button number out of range (0..48)"); },
       "Button number out of range (0..48)."},
      {[] { throw Exception("Cannot save \"a.bmp\": disk full."); },
       "Cannot save \"a.bmp\": disk full."},
      {[] { throw std::bad_alloc(); }, "Not enough memory."},
      {[] { throw 42; }, "Unknown exception."},
      {[] { throw Exception(""); }, "Unknown error."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { k.raise(); };
    std::string shown;
    guitest::AcceptNextMessageBox(&shown);
    guitest::MousePress(box, 5, 5);
    guitest::MouseRelease(box, 5, 5);
    EXPECT_EQ(shown, k.shown);
    // Applying ReportText to finished text must add nothing, so text that passes through it twice
    // gains no second full stop.
    EXPECT_EQ(ReportText(shown), shown) << "a report's text stays as it is";
  }
}

TEST_F(ApplicationTest, AMessageBoxCarriesTheCaptionOfTheWindowItReportsFor) {
  Application->OnException = nullptr;
  guitest::TestForm form(120, 80);
  form->SetCaption("Corvex test window");
  auto* box = form.Add<TPaintBox>(10, 10, 50, 50);
  box->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw ERangeError(); };
  std::string title;
  // The title is read while the box is still open; accept() then ends its loop and lets the press
  // below return.
  guitest::AnswerNextModal<QMessageBox>([&](QMessageBox& b) {
    title = b.windowTitle().toStdString();
    b.accept();
  });
  guitest::MousePress(box, 5, 5);
  guitest::MouseRelease(box, 5, 5);
  EXPECT_EQ(title, "Corvex test window");
}

// A form as a program builds it: controls in the constructor, then DoCreate.
class MainForm : public TForm {
 public:
  // Both handlers and Box are set up before DoCreate, because OnCreate can only run a handler that
  // is already assigned.
  explicit MainForm(TComponent* owner) : TForm(owner) {
    Box = new TPaintBox(this);
    Box->SetParent(this);
    OnCreate = [this](TObject*) {
      Log.push_back(std::string("create, global set: ") + (Instance == this ? "yes" : "no"));
    };
    // Box is given no size here, so 105 is the width it starts with. Reading it shows that
    // OnDestroy runs while the owned controls still exist.
    OnDestroy = [this](TObject*) {
      Log.push_back(std::string("destroy, box alive: ") + (Box->Width() == 105 ? "yes" : "no"));
    };
    DoCreate();
  }
  // The base destructor runs after this body, so "destroy" logged before "deleted" means OnDestroy
  // fired before destruction began. Log is static and can be read after the form is gone.
  ~MainForm() override { Log.push_back("deleted"); }
  TPaintBox* Box;
  static MainForm* Instance;
  static std::vector<std::string> Log;
};
MainForm* MainForm::Instance = nullptr;
std::vector<std::string> MainForm::Log;

TEST_F(ApplicationTest, CreateFormAndRunShowTheMainFormUntilItClosesAndThenFreeIt) {
  MainForm::Log.clear();
  Application->CreateForm(MainForm::Instance);
  ASSERT_NE(MainForm::Instance, nullptr);
  EXPECT_EQ(Application->MainForm(), MainForm::Instance);
  EXPECT_TRUE(MainForm::Instance->Widget()->isVisible());
  // Queued before Run, which blocks until the form closes; the zero timer fires once the event
  // loop is turning.
  QTimer::singleShot(0, [] { MainForm::Instance->Close(); });
  Application->Run();
  EXPECT_EQ(MainForm::Log, (std::vector<std::string>{"create, global set: yes",
                                                     "destroy, box alive: yes", "deleted"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(Components, OwnersListTheirComponentsInCreationOrderAndFreeThemNewestFirst) {
  std::vector<std::string> freed;
  struct Piece : TComponent {
    Piece(TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner), Log(log) {
      Name = name;
    }
    // This body runs before the base destructor frees the owned pieces, so an owner logs its name
    // ahead of its children.
    ~Piece() override { Log.push_back(Name); }
    std::vector<std::string>& Log;
  };
  auto* root = new TComponent(nullptr);
  auto* a = new Piece(root, "a", freed);
  new Piece(root, "b", freed);
  // Owned by a and not by root, so root counts three components: a, b and c.
  new Piece(a, "a1", freed);
  new Piece(root, "c", freed);
  ASSERT_EQ(root->ComponentCount(), 3);
  EXPECT_EQ(root->Components(0)->Name, "a");
  EXPECT_EQ(root->Components(2)->Name, "c");
  EXPECT_EQ(root->Components(1)->Owner(), root);
  // With three components the valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(root->Components(3), ERangeError);
  delete root->Components(1);  // a component freed on its own leaves the list
  EXPECT_EQ(root->ComponentCount(), 2);
  delete root;
  // b was deleted by hand. Then root frees c, the newest left, and a, which logs itself before its
  // base destructor frees a1. root is a plain TComponent and logs nothing.
  EXPECT_EQ(freed, (std::vector<std::string>{"b", "c", "a", "a1"}));
}

}  // namespace
