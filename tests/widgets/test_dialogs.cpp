// The open and save dialogs, driven for real: the QFileDialog is found as
// the active modal widget, given a file name and accepted, or rejected.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>

#include "support/GuiTest.h"

namespace {

struct DialogFixture : ::testing::Test {
  void SetUp() override {
    guitest::App();
    ASSERT_TRUE(Dir.isValid());
    Existing = Dir.filePath("drawing.bmp").toStdString();
    QFile f(QString::fromStdString(Existing));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM");
  }
  QTemporaryDir Dir;
  std::string Existing;
  guitest::TestForm Form{200, 100};
};

TEST_F(DialogFixture, AnAcceptedOpenDialogGivesTheChosenFile) {
  TOpenDialog dialog(Form.get());
  dialog.Filter = "bitmap|*.bmp";
  dialog.DefaultExt = "bmp";
  QStringList filters;
  QString suffix;
  bool native = true;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    suffix = d.defaultSuffix();
    native = !d.testOption(QFileDialog::DontUseNativeDialog);
    d.setDirectory(Dir.path());
    d.selectFile(QStringLiteral("drawing.bmp"));
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(QFileInfo(QString::fromStdString(dialog.FileName)).canonicalFilePath(),
            QFileInfo(QString::fromStdString(Existing)).canonicalFilePath());
  EXPECT_EQ(filters, QStringList{QStringLiteral("bitmap (*.bmp)")});
  EXPECT_EQ(suffix, QStringLiteral("bmp"));
  EXPECT_FALSE(native);
}

TEST_F(DialogFixture, ACancelledDialogReturnsFalseAndKeepsTheFileName) {
  TOpenDialog dialog(Form.get());
  dialog.FileName = "before.bmp";
  guitest::RejectNextFileDialog();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "before.bmp");
}

TEST_F(DialogFixture, TheSaveDialogAddsTheDefaultExtensionAndDoesNotAskBeforeReplacing) {
  TSaveDialog dialog(Form.get());
  dialog.DefaultExt = "bmp";
  guitest::AcceptNextFileDialog(Dir.filePath("picture").toStdString());
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Dir.filePath("picture.bmp").toStdString());
  guitest::AcceptNextFileDialog(Existing);  // would hang on a confirmation box
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Existing);
}

TEST_F(DialogFixture, SeveralFilterPairsBecomeSeveralFilters) {
  TOpenDialog dialog(Form.get());
  dialog.Filter = "bitmap|*.bmp|pictures|*.png;*.jpg";
  QStringList filters;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(filters, (QStringList{QStringLiteral("bitmap (*.bmp)"),
                                  QStringLiteral("pictures (*.png *.jpg)")}));
}

TEST_F(DialogFixture, ASaveWithoutAnExtensionTakesTheChosenFiltersAndATypedOneIsKept) {
  struct Case {
    const char* filter;  // the one chosen in the dialog
    const char* typed;
    const char* saved;
    int index;
  };
  const Case cases[] = {
      {"Bitmap (*.bmp)", "drawing", "drawing.bmp", 1},
      {"PNG (*.png)", "drawing", "drawing.png", 2},
      {"PNG (*.png)", "drawing.bmp", "drawing.bmp", 2},  // the typed name decides
      {"Bitmap (*.bmp)", "drawing.png", "drawing.png", 1},
      {"all (*.bmp *.png)", "drawing", "drawing.bmp", 3},  // no single extension: DefaultExt
  };
  for (const Case& c : cases) {
    TSaveDialog dialog(Form.get());
    dialog.Title = "Save drawing";
    dialog.Filter = "Bitmap|*.bmp|PNG|*.png|all|*.bmp;*.png";
    dialog.DefaultExt = "bmp";
    QString title, shownFirst;
    const QString typed = Dir.filePath(QString::fromLatin1(c.typed));
    guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
      title = d.windowTitle();
      shownFirst = d.selectedNameFilter();
      d.selectNameFilter(QString::fromLatin1(c.filter));
      d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
      static_cast<QDialog&>(d).accept();
    });
    ASSERT_TRUE(dialog.Execute()) << c.typed;
    EXPECT_EQ(dialog.FileName, Dir.filePath(QString::fromLatin1(c.saved)).toStdString());
    EXPECT_EQ(dialog.FilterIndex, c.index) << c.filter;
    EXPECT_EQ(title, QStringLiteral("Save drawing"));
    EXPECT_EQ(shownFirst, QStringLiteral("Bitmap (*.bmp)"));
  }
}

TEST_F(DialogFixture, FilterIndexChoosesTheFilterShownFirst) {
  TOpenDialog dialog(Form.get());
  dialog.Filter = "bitmap|*.bmp|pictures|*.png;*.jpg";
  dialog.FilterIndex = 2;
  QString shown;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    shown = d.selectedNameFilter();
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(shown, QStringLiteral("pictures (*.png *.jpg)"));
  EXPECT_EQ(dialog.FilterIndex, 2);
}

}  // namespace
